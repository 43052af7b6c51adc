"""Opens documents in LibreOffice (headless, through UNO) and reports what it
sees, one JSON object per line on stdout.

Standard input: a JSON list of requests {"file": path, "password": text or
null, "signatures": bool}. For each the answer is {"opened": bool, "text":
document text, "signatures": [status, ...] (when asked)}. Passwords come on
standard input so that they never appear on a command line.

Usage: python3 lo_open.py PROFILE_DIR < requests.json
"""
import json
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main():
    profile = os.path.abspath(sys.argv[1])
    requests = json.load(sys.stdin)
    pipe = "xqvtest_%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "-env:UserInstallation=file://" + profile, "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        for _ in range(600):
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                if office.poll() is not None:
                    raise
                time.sleep(0.1)
        if ctx is None:
            raise RuntimeError("LibreOffice did not start")
        smgr = ctx.ServiceManager
        desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        for req in requests:
            answer = {"opened": False, "text": "", "signatures": []}
            props = [prop("Hidden", True), prop("ReadOnly", True)]
            if req.get("password") is not None:
                props.append(prop("Password", req["password"]))
            url = uno.systemPathToFileUrl(os.path.abspath(req["file"]))
            try:
                doc = desktop.loadComponentFromURL(url, "_blank", 0, tuple(props))
            except Exception as e:
                doc = None
                answer["error"] = type(e).__name__
            if doc is not None:
                answer["opened"] = True
                try:
                    answer["text"] = doc.getText().getString()
                except Exception:
                    pass
                if req.get("signatures"):
                    answer["signatures"] = signatures(smgr, ctx, url)
                doc.close(True)
            print(json.dumps(answer), flush=True)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(timeout=30)
        except Exception:
            office.kill()


def signatures(smgr, ctx, url):
    """The status of each document signature as LibreOffice judges it."""
    container = smgr.createInstanceWithContext("com.sun.star.security.DocumentDigitalSignatures", ctx)
    storage_factory = smgr.createInstanceWithContext("com.sun.star.embed.StorageFactory", ctx)
    # Mode 1: read; the package as a plain zip storage, which is how
    # LibreOffice reads the signatures of Office Open XML documents.
    descriptor = uno.Any("[]com.sun.star.beans.PropertyValue", (prop("StorageFormat", "ZipFormat"),))
    storage = uno.invoke(storage_factory, "createInstanceWithArguments", ((url, 1, descriptor),))
    infos = container.verifyDocumentContentSignatures(storage, None)
    result = []
    for info in infos:
        result.append({"valid": bool(info.SignatureIsValid), "status": int(info.CertificateStatus)})
    return result


if __name__ == "__main__":
    main()
