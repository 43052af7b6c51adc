/*
 * Paginates the assembled report once, writes it to a temporary file, then passes that file
 * through signing and encryption until the last result takes the output name. DoFinishReport
 * drives it all: the page loop comes first because the contents lines can only show pages that
 * have been laid out, and SaveDocument then writes RTF or DOCX from the same report view.
 * DoSignDocument and DoEncryptDocument share one signature and one contract, so the loop in
 * DoFinishReport can treat them as interchangeable steps whose order matters. Settings come from
 * build metadata and passwords from the secrets service; where a metadata or secrets service is
 * absent, the helpers and callers fall back to defaults.
 */
#include "Xqv.Cli.Generators.Word.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QUuid>

#include <cmath>

#include "RVDocXWriter.h"
#include "RVRTFWriter.h"
#include "Xqv.Cli.Services.OfficeEncryptor.h"
#include "Xqv.Cli.Services.OfficeSigner.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Secrets.h"

namespace {

using LT = TXqvGeneratorLogType;

// The caption and description are translated at the moment of the call, while the id stays
// untranslated because it is the lookup key. Each variable made here is a bool that is off by
// default, which agrees with the false that SaveDocument passes as the fallback for
// "GenerateRTFFormat".
TXqvTemplateVariableInfo Variable(const char* anId, const char* aCaption, const char* aDescription) {
  TXqvTemplateVariableInfo v;
  v.id = QLatin1String(anId);
  v.kind = QStringLiteral("bool");
  v.default_ = QStringLiteral("0");
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

// The screen's logical resolution (96 without a screen).
int ScreenPpi() {
  // Only a QGuiApplication has screens; under a plain QCoreApplication the cast gives null and the
  // result is 96.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      // Logical resolutions can be fractional, so 95.6 becomes 96; a result of zero or less is
      // refused because it would scale the page to nothing.
      const int ppi = int(std::lround(s->logicalDotsPerInch()));
      if (ppi > 0) return ppi;
    }
  return 96;
}

// A name beside aFileName that nothing uses yet.
QString TemporaryBeside(const QString& aFileName) {
  // For /out/manual.docx this gives a name such as /out/.manual.docx.0123456789ab.tmp. Twelve
  // random hex digits keep names apart; the disk is not looked at. Staying in the output's folder
  // matters, since MoveOver renames and a rename cannot cross file systems.
  const QFileInfo fi(aFileName);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
         QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
}

// Moves aFrom over aTo (replacing it); false when it could not.
bool MoveOver(const QString& aFrom, const QString& aTo) {
  return std::rename(QFile::encodeName(aFrom).constData(), QFile::encodeName(aTo).constData()) == 0;
}

// The default is returned when there is no metadata service and is otherwise handed to it, so
// callers need no null test of their own.
QString BuildMetaText(const QString& aBuildId, const char* aKey, const QString& aDefault = QString()) {
  return XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaStringValue(aBuildId, QLatin1String(aKey), aDefault) : aDefault;
}
bool BuildMetaBool(const QString& aBuildId, const char* aKey, bool aDefault) {
  return XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaBoolValue(aBuildId, QLatin1String(aKey), aDefault) : aDefault;
}

}  // namespace

TXqvGeneratorWord::TXqvGeneratorWord() = default;

void TXqvGeneratorWord::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBaseReport::AddCustomVariables(aVariableList);
  aVariableList.push_back(
      Variable("CountersAsText", "Counters as text", "Generate text for counter items instead of fields."));
  aVariableList.push_back(Variable("GenerateRTFFormat", "Generate RTF format",
                                   "Generate an RTF file instead of a DocX file. The RTF format is heavier but more "
                                   "compatible. Some formatting might be lost."));
}

// aType is left untouched when the result is false, so a caller must test the result before
// reading it.
bool TXqvGeneratorWord::CommitmentTypeOf(int aStoredValue, TXqvOfficeSignCommitmentType& aType) {
  switch (aStoredValue) {
    case 1: aType = oscCreatedAndApproved; return true;
    case 2: aType = oscApproved; return true;
    case 3: aType = oscCreated; return true;
    default: return false;
  }
}

// The placeholder is filled after translation, so a translation may put it anywhere in the
// sentence. A "%s" inside the reason itself is not replaced again.
QString TXqvGeneratorWord::GenerationErrorLine(const QString& aReason) const {
  return XqvTr("An error occurred while generating the documentation: \"%s\".").replace(QStringLiteral("%s"), aReason);
}

bool TXqvGeneratorWord::SaveDocument(const QString& aFileName) {
  TReportRichView& view = FRVReport->RichView();
  TRVDocumentData& doc = view.RVData();
  const TRVRTFOptions oldOptions = doc.RTFOptions;
  auto oldExtra = view.SaveHooks().OnSaveRTFExtra;
  auto oldProgress = view.OnProgress();
  // Puts the changed options and callbacks back on every way out, including an exception from a
  // writer. The progress callback set below captures this generator, so it must not outlive the
  // call in the view.
  struct TRestore {
    TReportRichView& View;
    TRVRTFOptions Options;
    decltype(oldExtra) Extra;
    decltype(oldProgress) Progress;
    ~TRestore() {
      View.RVData().RTFOptions = Options;
      View.SaveHooks().OnSaveRTFExtra = Extra;
      View.OnProgress() = Progress;
    }
  } restore{view, oldOptions, oldExtra, oldProgress};
  view.OnProgress() = [this](TRVLongOperation o, TRVProgressStage s, int p) { DoOnRvProgress(o, s, p); };
  doc.RTFOptions |= rvrtfSaveHeaderFooter;
  // The template stores "same as default" while the document wants "is different", hence the
  // negation: a first page that has its own header or footer turns TitlePage on, and separate even
  // pages turn FacingPages on.
  doc.DocParameters.TitlePage = !FTemplateInfo->HeadersInfo.FirstPageSameAsDefault;
  doc.DocParameters.FacingPages = !FTemplateInfo->HeadersInfo.EvenPagesSameAsDefault;
  // Compression is on unless the project explicitly switches it off; a missing service or an unset
  // value counts as on. The else branch below clears the flag because the document's options may
  // already contain it.
  const bool compress = !XqvProjectsMeta || !XqvProjects ||
                        XqvProjectsMeta->GetItemMetaBoolValue(XqvProjects->GetProjectId(),
                                                              QStringLiteral("CompressIncludedPics"), true);
  if (compress)
    doc.RTFOptions |= rvrtfPNGInsteadOfBitmap;
  else
    doc.RTFOptions &= ~TRVRTFOptions(rvrtfPNGInsteadOfBitmap);
  if (BoolVariable(QStringLiteral("GenerateRTFFormat"), false)) {
    TRVRTFSaveControl save(doc);
    return save.SaveRTF(aFileName);
  }
  // The writer collects its messages while saving, so they have to be read from this same object
  // after a failure. They go to the debug log; the user sees the general line that DoFinishReport
  // logs.
  TRVDocXSaveControl save(doc);
  const bool ok = save.SaveDocX(aFileName);
  if (!ok && FSvcDebugLogging) FSvcDebugLogging->LogError(save.Messages.join(QLatin1Char('\n')));
  return ok;
}

bool TXqvGeneratorWord::DoFinishReport() {
  if (!TXqvGeneratorBaseReport::DoFinishReport()) return false;
  const QString output = GetFileName();
  // Each name is entered here before anything is written to it, so a file left half written by a
  // failed step is removed too. Removing a name that was never written, or was already moved away,
  // simply fails and does no harm.
  QStringList temporaries;
  auto removeTemporaries = [&] {
    for (const QString& t : temporaries) QFile::remove(t);
  };
  try {
    const int oldDpi = FDpiTarget;
    {
      // The target resolution is changed for the pagination only. The destructor restores it at
      // the end of this block or when formatting throws, so the contents update and the saving run
      // with the old value.
      struct TDpi {
        int& Target;
        int Old;
        ~TDpi() { Target = Old; }
      } dpi{FDpiTarget, oldDpi};
      FDpiTarget = ScreenPpi();
      // A one-pixel image is enough, as it only gives the canvas something to measure on. Qt
      // stores resolution per metre: 96 dpi becomes 96 / 0.0254 = 3779.5, rounded to 3780.
      QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
      device.setDotsPerMeterX(int(std::lround(FDpiTarget / 0.0254)));
      device.setDotsPerMeterY(int(std::lround(FDpiTarget / 0.0254)));
      QPainter painter(&device);
      TRVPainterCanvas canvas(painter, FDpiTarget);
      Log(XqvTr("Building Word report") + QStringLiteral("..."), LT::ltInfo);
      const TXqvReportTemplatePageInfo& page = FTemplateInfo->PageInfo;
      // Template sizes are in 96-dpi pixels and must be scaled like the canvas: a width of 600 on
      // a 144-dpi screen is formatted as 600 * 144 / 96 = 900. The height given to FormatNextPage
      // goes through the same scaling.
      FRVReport->Init(canvas, ScaleToDpiTarget(page.CalculatedDocWidthRounded()));
      SetCurrentPageNumber(0);
      // Formats one page per call until nothing is left. The counter starts at 0 and rises after
      // each formatted page, so a three-page report ends with 3.
      while (FRVReport->FormatNextPage(ScaleToDpiTarget(page.CalculatedDocHeightRounded()))) {
        Log(XqvTr("Building page") + QStringLiteral(" #") + QString::number(FCurrentPageNumber), LT::ltVolatile);
        SetCurrentPageNumber(FCurrentPageNumber + 1);
      }
    }
    // Has to follow the loop, which settles the page of each topic, and precede SaveDocument,
    // which writes the contents lines as they then stand.
    if (!BoolVariable(QStringLiteral("HideToc"), false)) UpdatePageNumbers();
    Log(XqvTr("Generating Word file"), LT::ltInfo);

    QString current = TemporaryBeside(output);
    temporaries << current;
    if (!SaveDocument(current)) {
      removeTemporaries();
      Log(GenerationErrorLine(XqvTr("Make sure the file is not already in use")), LT::ltError);
      return false;
    }
    // Each step reads the file the one before wrote; a failed step leaves
    // the file as it stood before it under the output name.
    using TStep = bool (TXqvGeneratorWord::*)(const QString&, const QString&, bool&, QString&);
    // Signing comes before encryption, so the signer reads the plain document and the encryptor
    // wraps the signed one. Calls through these member pointers are still virtual, so a
    // descendant's override is used.
    for (TStep step : {&TXqvGeneratorWord::DoSignDocument, &TXqvGeneratorWord::DoEncryptDocument}) {
      const QString next = TemporaryBeside(output);
      temporaries << next;
      bool skipped = false;
      QString error;
      bool ok = false;
      // Exceptions are caught per step and turned into an error text. Left to the outer handler,
      // they would delete the temporaries without first moving the last good document to the
      // output name.
      try {
        ok = (this->*step)(current, next, skipped, error);
      } catch (const Exception& e) {
        error = e.Message();
      } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
      }
      // Only a successful step advances current. With signing switched off and encryption on, the
      // encryptor therefore reads the file SaveDocument wrote.
      if (ok) {
        current = next;
        continue;
      }
      if (skipped) continue;
      // The move must come before the clean-up, because current is itself in the list of
      // temporaries and would be deleted. The run still reports failure, and a failed signing also
      // means that encryption is not tried.
      const bool kept = MoveOver(current, output);
      removeTemporaries();
      Log(GenerationErrorLine(error.isEmpty() ? XqvTr("Make sure the file is not already in use") : error),
          LT::ltError);
      (void)kept;
      return false;
    }
    // Until this rename the output name has not been touched on the successful path, so a reader
    // never finds a partly written document there.
    if (!MoveOver(current, output)) {
      removeTemporaries();
      Log(GenerationErrorLine(XqvTr("Make sure the file is not already in use")), LT::ltError);
      return false;
    }
    removeTemporaries();
    return true;
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TXqvGeneratorWord.DoFinishReport"));
    removeTemporaries();
    // Exception carries its text as a QString, which is used as it is; other standard exceptions
    // give bytes that are read in the local encoding.
    const auto* x = dynamic_cast<const Exception*>(&e);
    Log(GenerationErrorLine(x ? x->Message() : QString::fromLocal8Bit(e.what())), LT::ltError);
    return false;
  }
}

// Has three outcomes: true with anOutput written, false with aSkipped set, or false with a reason
// in anError. Exceptions are logged under this method's name and thrown on, and the loop in
// DoFinishReport makes the error line of them.
bool TXqvGeneratorWord::DoSignDocument(const QString& anInput, const QString& anOutput, bool& aSkipped,
                                       QString& anError) {
  try {
    CheckCancellation();
    const QString build = GetGeneratorInfo()->GetCurrentBuildId();
    if (!BuildMetaBool(build, "SignDocumentEnabled", false)) {
      Log(XqvTr("Skipping document signing"), LT::ltInfo);
      aSkipped = true;
      return false;
    }
    Log(XqvTr("Signing document..."), LT::ltInfo);
    auto signer = xqv::di::GlobalContainer().Resolve<IXqvCliServiceOfficeSigner>();
    signer->SetHashAlgorithmAsString(BuildMetaText(build, "WordSignHashAlgo", QStringLiteral("SHA256")));
    // The secret's key is the build id directly followed by the name, so build "b1" reads
    // "b1SignCertPass". The certificate path, by contrast, is ordinary build metadata.
    const QString password = XqvSecrets ? XqvSecrets->GetSecret(build + QStringLiteral("SignCertPass"), QString())
                                        : QString();
    signer->SetSigningCertificate(BuildMetaText(build, "SignCertPath"), password);
    TXqvOfficeSignCommitmentType type;
    const int stored = XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaIntValue(build, QStringLiteral("WordSignCommitment"), 0)
                                     : 0;
    // An unset commitment reads as 0, for which CommitmentTypeOf returns false; the signer is then
    // given neither a type nor the purpose and address fields.
    if (CommitmentTypeOf(stored, type)) {
      TXqvOfficeSignCommitmentPurpose purpose;
      purpose.Purpose = BuildMetaText(build, "SignPurpose");
      purpose.SignerRole = BuildMetaText(build, "SignerRole");
      purpose.Address = BuildMetaText(build, "WordSignAddress1");
      purpose.Address2 = BuildMetaText(build, "WordSignAddress2");
      purpose.City = BuildMetaText(build, "WordSignCity");
      purpose.State = BuildMetaText(build, "WordSignState");
      purpose.Zip = BuildMetaText(build, "WordSignZip");
      purpose.Country = BuildMetaText(build, "WordSignCountry");
      signer->SetSigningCommitment(type, purpose);
    }
    signer->SetSignSections(BuildMetaBool(build, "WordSignSignCore", false),
                            BuildMetaBool(build, "WordSignSignOrigin", false));
    if (!signer->SignDocument(anInput, anOutput)) {
      anError = XqvTr("The document could not be signed");
      return false;
    }
    return true;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorWord.DoSignDocument"));
    throw;
  }
}

// Keeps the same contract as DoSignDocument, including the log-and-rethrow. anInput is the signed
// document when signing ran, otherwise the saved one.
bool TXqvGeneratorWord::DoEncryptDocument(const QString& anInput, const QString& anOutput, bool& aSkipped,
                                          QString& anError) {
  try {
    CheckCancellation();
    const QString build = GetGeneratorInfo()->GetCurrentBuildId();
    if (!BuildMetaBool(build, "CryptEnabled", false)) {
      Log(XqvTr("Skipping document encrypting"), LT::ltInfo);
      aSkipped = true;
      return false;
    }
    Log(XqvTr("Encrypting document..."), LT::ltInfo);
    auto encryptor = xqv::di::GlobalContainer().Resolve<IXqvCliServiceOfficeEncryptor>();
    // AES256 applies when the build names no algorithm. The password is looked up under the build
    // id followed by "WordCryptPass", separately from the certificate's password.
    encryptor->SetEncryptionAlgorithmAsString(BuildMetaText(build, "WordCryptAlgo", QStringLiteral("AES256")));
    encryptor->SetPassword(XqvSecrets ? XqvSecrets->GetSecret(build + QStringLiteral("WordCryptPass"), QString())
                                      : QString());
    if (!encryptor->EncryptDocument(anInput, anOutput)) {
      anError = XqvTr("The document could not be encrypted");
      return false;
    }
    return true;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorWord.DoEncryptDocument"));
    throw;
  }
}

// The registry key comes from the same ClassKind() that Kind() returns on an instance, so the two
// cannot drift apart.
void RegisterGeneratorWord() {
  XqvRegisterGeneratorClass(TXqvGeneratorWord::ClassKind(), &TXqvGeneratorClassOf<TXqvGeneratorWord>::Instance());
}
