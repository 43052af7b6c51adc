#pragma once
// Runtime basics that the whole system shares: the exception root that knows
// its class name (the remoting layer maps server exceptions by that name),
// the common format routine with the classic "%s %d %x %f" rules, and class
// names of objects.
#include <QString>
#include <QVariant>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <initializer_list>
#include <typeinfo>

// XqvDecodeTextDetect, the rule for reading text files of outside origin.
#include "Xqv.TextDecode.h"

// The unqualified class name of a type ("TXqvServiceSettings").
QString XqvClassNameOf(const std::type_info& aType);

// Root of every failure the system raises. ClassName() is the dynamic class
// name, so a handler can report which exception it caught.
class Exception : public std::exception {
 public:
  Exception() = default;
  explicit Exception(const QString& aMessage);
  Exception(const QString& aFormat, const QVariantList& aArgs);
  ~Exception() override;

  const QString& Message() const { return FMessage; }
  void SetMessage(const QString& aMessage);
  QString ClassName() const { return XqvClassNameOf(typeid(*this)); }
  const char* what() const noexcept override { return FWhat.constData(); }

 private:
  QString FMessage;
  QByteArray FWhat;
};

// Declares an exception class with the usual constructors.
#define XQV_DECLARE_EXCEPTION(NAME, BASE) \
  class NAME : public BASE {              \
   public:                                \
    using BASE::BASE;                     \
  }

XQV_DECLARE_EXCEPTION(EConvertError, Exception);
XQV_DECLARE_EXCEPTION(EArgumentException, Exception);
XQV_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
XQV_DECLARE_EXCEPTION(EInvalidOperation, Exception);
XQV_DECLARE_EXCEPTION(EFileNotFoundException, Exception);
XQV_DECLARE_EXCEPTION(EInOutError, Exception);
XQV_DECLARE_EXCEPTION(ENotSupportedException, Exception);
XQV_DECLARE_EXCEPTION(EListError, Exception);
// Silent cancellation of an operation (never shown to the user).
XQV_DECLARE_EXCEPTION(EAbort, Exception);

// The message of whatever exception is passed (an Exception's Message, a
// std::exception's what(), or "Unknown exception").
QString XqvExceptionMessage(const std::exception_ptr& aError);
// The class name of the exception ("Exception", "EXqvServerException", or the
// demangled type of a standard exception).
QString XqvExceptionClassName(const std::exception_ptr& aError);

// The common format routine: "%" ["index:"] ["-"] [width] ["." precision]
// type, types d u x e f g n m p s (upper or lower case) and "%%"; width and
// precision may be "*" (taken from the arguments). A mismatch between a
// directive and its argument raises EConvertError.
QString Format(const QString& aFormat, const QVariantList& aArgs);
inline QString Format(const QString& aFormat, std::initializer_list<QVariant> aArgs) {
  return Format(aFormat, QVariantList(aArgs));
}

// Translatable text of the program's resources.
QString XqvTr(const char* aText);

// Splits text the way a string list's delimited text is read with strict
// delimiting: items end only at aDelimiter (blanks stay part of them); an
// item that starts with aQuote runs to the matching quote, a doubled quote
// standing for one. Empty text gives no items; a trailing delimiter gives a
// trailing empty item.
QStringList XqvSplitDelimitedStrict(const QString& aText, QChar aDelimiter,
                                    QChar aQuote = QLatin1Char('"'));

// A string list's delimited text, read and written. Without strict
// delimiting, blanks and control characters also end an item (and leading
// ones are skipped); an item is quoted on writing when it holds the
// delimiter, the quote or (not strict) a character up to the blank; a list of
// one empty item is written as two quotes.
QStringList XqvDelimitedTextParse(const QString& aText, QChar aDelimiter, QChar aQuote, bool aStrict);
QString XqvDelimitedTextBuild(const QStringList& aItems, QChar aDelimiter, QChar aQuote, bool aStrict);

// Set by the program entry for a run without windows that ends the process
// without freeing what is left (the project closed, the files written): the
// modules may then leave their large data to the process's end instead of
// freeing it piece by piece. Never set in the graphical interface, tests or
// sanitized builds.
void XqvSetProcessEndsWithoutFreeing(bool aValue);
bool XqvProcessEndsWithoutFreeing();
