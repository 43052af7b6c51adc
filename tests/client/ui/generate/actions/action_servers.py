#!/usr/bin/env python3
"""Loopback servers for the build-action checks; the first line on stdout is
the port.

  action_servers.py http LOG              answers /status/<n> with status n and
                                          "<METHOD> <content type> <body>"; every
                                          request is appended to LOG
  action_servers.py ftp ROOT [CERT KEY]   FTP for user "alice", password
                                          "secret", home ROOT; with CERT and KEY
                                          it offers and requires TLS
  action_servers.py sftp ROOT HOSTKEY     SFTP over SSH for alice/secret, files
                                          under ROOT, host key from HOSTKEY (an RSA
                                          key, made there when missing)
"""
import os
import socket
import sys
import threading


def serve_http(log_path):
    import http.server

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, fmt, *args):
            pass

        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8") if length else ""
            with open(log_path, "a", encoding="utf-8") as log:
                log.write("%s %s %s\n" % (self.command, self.path, body))
            status = 200
            if self.path.startswith("/status/"):
                status = int(self.path.split("/")[2])
            text = ("%s %s %s" % (self.command, self.headers.get("Content-Type") or "-", body)).encode("utf-8")
            self.send_response(status)
            if status != 204:
                self.send_header("Content-Length", str(len(text)))
                self.end_headers()
                self.wfile.write(text)
            else:
                self.end_headers()

        do_GET = do_POST = do_PUT = answer

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def serve_ftp(root, cert=None, key=None):
    import logging
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.servers import FTPServer

    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user("alice", "secret", root, perm="elradfmwMT")
    if cert:
        from pyftpdlib.handlers import TLS_FTPHandler
        handler = TLS_FTPHandler
        handler.certfile = cert
        handler.keyfile = key
        handler.tls_control_required = True
        handler.tls_data_required = True
    else:
        from pyftpdlib.handlers import FTPHandler
        handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


def serve_sftp(root, host_key_path):
    import logging
    import paramiko

    logging.disable(logging.CRITICAL)
    if not os.path.exists(host_key_path):
        paramiko.RSAKey.generate(2048).write_private_key_file(host_key_path)
    host_key = paramiko.RSAKey(filename=host_key_path)
    root = os.path.realpath(root)

    def local(path):
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if full != root and not full.startswith(root + os.sep):
            raise PermissionError(path)
        return full

    class Server(paramiko.ServerInterface):
        def check_auth_password(self, username, password):
            ok = username == "alice" and password == "secret"
            return paramiko.AUTH_SUCCESSFUL if ok else paramiko.AUTH_FAILED

        def get_allowed_auths(self, username):
            return "password"

        def check_channel_request(self, kind, chanid):
            return paramiko.OPEN_SUCCEEDED if kind == "session" else paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

        def check_channel_subsystem_request(self, channel, name):
            return paramiko.ServerInterface.check_channel_subsystem_request(self, channel, name)

    class Handle(paramiko.SFTPHandle):
        def stat(self):
            try:
                return paramiko.SFTPAttributes.from_stat(os.fstat(self.readfile.fileno()))
            except OSError as e:
                return paramiko.SFTPServer.convert_errno(e.errno)

        def chattr(self, attr):
            return paramiko.SFTP_OK

    class Sftp(paramiko.SFTPServerInterface):
        def _err(self, e):
            return paramiko.SFTPServer.convert_errno(getattr(e, "errno", None) or 13)

        def canonicalize(self, path):
            return "/" + os.path.relpath(local(path), root).replace(os.sep, "/").lstrip(".")

        def list_folder(self, path):
            try:
                folder = local(path)
                out = []
                for name in os.listdir(folder):
                    attr = paramiko.SFTPAttributes.from_stat(os.lstat(os.path.join(folder, name)))
                    attr.filename = name
                    out.append(attr)
                return out
            except OSError as e:
                return self._err(e)

        def stat(self, path):
            try:
                return paramiko.SFTPAttributes.from_stat(os.stat(local(path)))
            except OSError as e:
                return self._err(e)

        lstat = stat

        def open(self, path, flags, attr):
            try:
                full = local(path)
                fd = os.open(full, flags | getattr(os, "O_BINARY", 0), 0o644)
                mode = "wb" if flags & os.O_WRONLY else ("r+b" if flags & os.O_RDWR else "rb")
                if flags & os.O_APPEND:
                    mode = "ab"
                f = os.fdopen(fd, mode)
            except OSError as e:
                return self._err(e)
            h = Handle(flags)
            h.filename = full
            h.readfile = f
            h.writefile = f
            return h

        def remove(self, path):
            try:
                os.remove(local(path))
            except OSError as e:
                return self._err(e)
            return paramiko.SFTP_OK

        def rename(self, old, new):
            try:
                os.rename(local(old), local(new))
            except OSError as e:
                return self._err(e)
            return paramiko.SFTP_OK

        posix_rename = rename

        def mkdir(self, path, attr):
            try:
                os.mkdir(local(path))
            except OSError as e:
                return self._err(e)
            return paramiko.SFTP_OK

        def rmdir(self, path):
            try:
                os.rmdir(local(path))
            except OSError as e:
                return self._err(e)
            return paramiko.SFTP_OK

        def chattr(self, path, attr):
            return paramiko.SFTP_OK

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def session(conn):
        transport = paramiko.Transport(conn)
        transport.add_server_key(host_key)
        transport.set_subsystem_handler("sftp", paramiko.SFTPServer, Sftp)
        try:
            transport.start_server(server=Server())
            while transport.is_active():
                transport.join(0.5)
        except Exception:
            pass

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=session, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "http":
        serve_http(sys.argv[2])
    elif mode == "ftp":
        serve_ftp(sys.argv[2], *(sys.argv[3:5] if len(sys.argv) >= 5 else []))
    elif mode == "sftp":
        serve_sftp(sys.argv[2], sys.argv[3])
