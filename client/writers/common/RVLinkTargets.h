#pragma once
// Link targets as the writers put them into a document: a target the
// document does not keep percent-encoded is encoded here.
#include <QString>

// aTarget with every line feed, carriage return, blank, double quote, "%"
// and "+" written as "%" and two upper-case hexadecimal digits; a "data:"
// address stays as it is.
QString RVPercentEncodeLinkTarget(const QString& aTarget);
