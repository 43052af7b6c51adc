#pragma once
// Link targets as the writers put them into a document: a target the
// document does not keep percent-encoded is encoded here.
#include <QString>

// aTarget with every line feed, carriage return, blank, double quote, "%"
// and "+" written as "%" and two upper-case hexadecimal digits; a "data:"
// address stays as it is.
QString RVPercentEncodeLinkTarget(const QString& aTarget);

// A link target split into the address and the anchor: "#anchor" is all
// anchor; otherwise the text after the first "#" whose preceding part holds
// a "." ("topic.htm#intro"); any other "#" belongs to the address ("C#x").
void RVSplitLinkTarget(const QString& aTarget, QString& aAddress, QString& aAnchor);
