#include "Pdf.Document.h"

#include <QRandomGenerator>
#include <QSaveFile>

#include "Pdf.Encryption.h"
#include "Pdf.Geometry.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"
#include "Xqv.Version.h"

QString PdfProducerBanner() { return QStringLiteral("Scrivane PDF writer ") + XqvProgramVersion(); }

TPdfDocument::TPdfDocument(int ACodePage, std::unique_ptr<TPdfEncryption> AEncryption)
    : fEngine(std::make_unique<TPdfCodePageConverter>(ACodePage ? ACodePage : SystemAnsiCodePage())),
      fEncryption(std::move(AEncryption)) {
  NewDoc();
}

TPdfDocument::~TPdfDocument() {
  fSaveToStreamWriter.reset();
  fRoot.reset();
  fInfo.reset();
  fTrailer.reset();
  fXRef.reset();
}

int TPdfDocument::CodePage() const { return fEngine->CodePage(); }

QByteArray TPdfDocument::ToPdfString(const QByteArray& aUtf8) const {
  return fEngine->FromUnicode(QString::fromUtf8(aUtf8));
}

void TPdfDocument::RaiseFileFormat(TPdfFileFormat aAtLeast) {
  if (fFileFormat < aAtLeast) fFileFormat = aAtLeast;
}

void TPdfDocument::SetGeneratePdf15File(bool V) {
  if (fFileFormat < TPdfFileFormat::pdf16) fFileFormat = V ? TPdfFileFormat::pdf15 : TPdfFileFormat::pdf14;
}

void TPdfDocument::NewDoc() {
  fRoot.reset();
  fInfo.reset();
  fTrailer.reset();
  fXRef.reset();
  fEncryptionObject = nullptr;
  fCurrentPages = nullptr;

  fXRef = std::make_unique<TPdfXref>();
  fTrailer = std::make_unique<TPdfTrailer>(fXRef.get());

  auto* catalog = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(catalog);
  catalog->AddItem("Type", "Catalog");
  fTrailer->Attributes()->AddItem("Root", catalog);
  fRoot = std::make_unique<TPdfCatalog>(this);
  fRoot->SetData(catalog);
  fRoot->SetPageLayout(TPdfPageLayout::plSinglePage);

  auto* info = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(info);
  info->AddItemTextString("Producer", PdfProducerBanner());
  fTrailer->Attributes()->AddItem("Info", info);
  fInfo = std::make_unique<TPdfInfo>();
  fInfo->SetData(info);
  fInfo->SetCreationDate(QDateTime::currentDateTime());

  fCurrentPages = CreatePages(nullptr);

  if (fEncryption) {
    fFileID.resize(16);
    for (char& c : fFileID) c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hex = fFileID.toHex().toUpper();
    fTrailer->Attributes()->AddItem("ID", new TPdfRawText("[<" + hex + "> <" + hex + ">]"));
    fEncryption->AttachDocument(this);
  }
}

TPdfDictionary* TPdfDocument::CreatePages(TPdfDictionary* aParent) {
  auto* pages = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(pages);
  pages->SetSaveAtTheEnd(true);
  pages->AddItem("Type", "Pages");
  pages->AddItem("Kids", new TPdfArray(fXRef.get()));
  pages->AddItem("Count", 0);
  if (aParent && aParent->TypeOf() == "Pages") {
    TPdfArray* kids = aParent->PdfArrayByName("Kids");
    if (!kids) {
      kids = new TPdfArray(fXRef.get());
      aParent->AddItem("Kids", kids);
    }
    kids->AddItem(pages);
    pages->AddItem("Parent", aParent);
    aParent->AddItem("Count", kids->ItemCount());
  } else {
    fRoot->SetPages(pages);
  }
  return pages;
}

void TPdfDocument::SaveToStreamDirectBegin(QIODevice* AStream, const QDateTime& ForceModDate) {
  if (fSaveToStreamWriter) throw EPdfInvalidOperation(QStringLiteral("SaveToStreamDirectBegin called twice"));
  if (!AStream) throw EPdfInvalidValue(QStringLiteral("SaveToStreamDirectBegin: no stream"));
  fInfo->SetModDate(ForceModDate.isValid() ? ForceModDate : QDateTime::currentDateTime());
  fSaveToStreamWriter = std::make_unique<TPdfWrite>(this, AStream);
  TPdfWrite& W = *fSaveToStreamWriter;
  W.Add("%PDF-1.").Add(int64_t(int(fFileFormat) + 3)).Add('\n');
  if (fFileFormat != TPdfFileFormat::pdf13) W.Add("%\xED\xEE\xEF\xF0\n");
}

void TPdfDocument::WritePendingObjects(bool aAll) {
  TPdfWrite& W = *fSaveToStreamWriter;
  TPdfStream* crossReference = fTrailer->CrossReference();
  // Objects registered while others are written are picked up too.
  for (int i = 1; i < fXRef->ItemCount(); ++i) {
    TPdfXrefEntry* e = fXRef->GetItem(i);
    TPdfObject* obj = e->Value();
    if (e->IsWritten() || !obj || obj == crossReference) continue;
    if (!aAll && obj->SaveAtTheEnd()) continue;
    e->SetByteOffset(W.Position());
    obj->WriteValueTo(W);
  }
}

void TPdfDocument::SaveToStreamDirectPageFlush() {
  if (!fSaveToStreamWriter) throw EPdfInvalidOperation(QStringLiteral("SaveToStreamDirectPageFlush"));
  WritePendingObjects(false);
  fSaveToStreamWriter->Save();
}

void TPdfDocument::SaveToStreamDirectEnd() {
  if (!fSaveToStreamWriter) throw EPdfInvalidOperation(QStringLiteral("SaveToStreamDirectEnd"));
  // The writer is released however this ends.
  struct Release {
    std::unique_ptr<TPdfWrite>& w;
    ~Release() { w.reset(); }
  } release{fSaveToStreamWriter};
  TPdfWrite& W = *fSaveToStreamWriter;
  if (fFileFormat > TPdfFileFormat::pdf14) fTrailer->ToCrossReference(this);
  WritePendingObjects(true);
  fTrailer->SetXrefAddress(W.Position());
  if (TPdfStream* xs = fTrailer->CrossReference()) fXRef->GetItem(xs->ObjectNumber())->SetByteOffset(W.Position());
  if (fFileFormat <= TPdfFileFormat::pdf14) fXRef->SaveTo(W);
  fTrailer->Attributes()->PdfNumberByName("Size")->SetValue(fXRef->ItemCount());
  fTrailer->SaveTo(W);
  W.Save();
}

void TPdfDocument::SaveToStream(QIODevice* AStream, const QDateTime& ForceModDate) {
  SaveToStreamDirectBegin(AStream, ForceModDate);
  SaveToStreamDirectEnd();
}

bool TPdfDocument::SaveToFile(const QString& aFileName) {
  try {
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    SaveToStream(&file);
    return file.commit();
  } catch (...) {
    fSaveToStreamWriter.reset();
    return false;
  }
}
