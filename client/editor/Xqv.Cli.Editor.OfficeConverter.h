#pragma once
// Import converters: programs that turn documents of other office formats
// into RTF, which the RTF reader then inserts. The one converter here is
// LibreOffice in headless mode, offered when "soffice" is on the path.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TXqvImportConverter {
 public:
  virtual ~TXqvImportConverter();
  // The file masks it reads, as "*.odt;*.doc;...".
  virtual QString Filter() const = 0;
  // Converts aFileName; true with the RTF bytes, false when the program made
  // nothing. Raises when it fails (it could not start, it ran out of time).
  virtual bool ImportRTF(const QString& aFileName, QByteArray& aRtf) = 0;
};

// LibreOffice: run through the process execution service with an argument
// list (never a shell), in a private (0700) folder of the files service's
// volatile temporary tree with a profile of its own, so that a LibreOffice
// the user has open does not take the call. The folder is removed on every
// way out; a run that outlasts the time-out is stopped and raises.
class TXqvLibreOfficeConverter : public TXqvImportConverter {
 public:
  explicit TXqvLibreOfficeConverter(QString aProgram);
  QString Filter() const override;
  bool ImportRTF(const QString& aFileName, QByteArray& aRtf) override;

 private:
  QString FProgram;
};

// The converters in their order (LibreOffice when "soffice" is found on the
// path at the time of the call).
std::vector<std::unique_ptr<TXqvImportConverter>> XqvImportConverters();
// Milliseconds a conversion may take (120 s unless changed).
int& XqvImportConverterTimeOut();
