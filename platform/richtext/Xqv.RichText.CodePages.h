#pragma once
// The program's one code-page service: the ANSI code page, Windows character
// sets and their code pages, code page names, and the conversions between
// UTF-16 and 8-bit code pages (double-byte code pages 932, 936, 949 and 950
// included). Every reader and writer of 8-bit text (the HTML and RTF writers,
// the HTML and RTF readers) converts through it. Conversions go through
// iconv, except Windows-1252, which has a table of its own so that every
// byte decodes (browsers read 0x81, 0x8D, 0x8F, 0x90 and 0x9D as the C1
// controls).
#include <QByteArray>
#include <QString>

// The ANSI code page of the program (1252 unless configured otherwise).
int RVGetAnsiCodePage();
void RVSetAnsiCodePage(int aCodePage);

// The code page of a Windows character set: 1 (the default character set)
// is the ANSI code page; sets without a table entry (symbol, OEM) read as 1252.
int RVCharsetToCodePage(int aCharset);

// The converter name of a code page ("CP1252", "UTF-8", "ISO-8859-5"), or
// empty for 0 and negative numbers.
QByteArray RVCodePageName(int aCodePage);

// aText in code page aCodePage (0: the ANSI code page; 65001: UTF-8);
// characters the code page lacks become "?". An unknown code page keeps
// ASCII and writes "?" for everything else.
QByteArray RVUnicodeToCodePage(const QString& aText, int aCodePage);
// The same, but false (aOut untouched) when no converter exists for the
// code page, so that a caller can fall back to another one.
bool RVTryUnicodeToCodePage(const QString& aText, int aCodePage, QByteArray& aOut);

// A Windows-1252 byte as a UTF-16 code unit (every byte maps).
char16_t RVWindows1252ToUnicode(uchar aByte);
// Bytes of code page aCodePage (0: the ANSI code page) as text; a byte
// sequence the code page does not define becomes U+FFFD. False when no
// converter exists for the code page.
bool RVCodePageToUnicode(const QByteArray& aBytes, int aCodePage, QString& aText);
// The same for a character-set label as documents name it ("shift_jis",
// "windows-1251", "koi8-r"). Labels of Latin-1 and Windows-1252 read as
// Windows-1252. False for an unknown label or one that is not a plain name.
bool RVDecodeCharsetLabel(const QByteArray& aBytes, const QString& aLabel, QString& aText);
