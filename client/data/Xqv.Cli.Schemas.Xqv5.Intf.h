#pragma once
// The typed interfaces of the 24 client tables, made from the table model
// (Xqv.Cli.Data.Tables.Model.h). I<logical name> (Itopics, Ibuilds, ...)
// offers, for each column in column order, a typed read, a typed write, an
// is-null test and a set-to-null:
//   <type> Get_<column>(table), void Set_<column>(table, value),
//   bool IsNull_<column>(table), void SetNull_<column>(table)
// on the current row of the given cursor (its edit buffer while it edits).
// A read of a null column gives the type's empty value (empty text, 0, an
// invalid date-time). A write needs the cursor in edit or insert state, like
// any write by column name. Column positions are the enumerators
// I<table>::col_<column>.
//
// T<logical name>DataTableRules<Base, Interface> implements the accessors
// over the column positions; the client rules (Xqv.Cli.Schemas.Xqv5.Custom)
// derive each table's rules class from it, so a rules class can override a
// typed accessor (the builds' name read) and every reader through the
// interface sees the override.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Xqv.Cli.Data.Tables.Model.h"
#include "Xqv.DataSet.h"

// What every typed interface offers besides its columns.
class IXqvTypedTable {
 public:
  virtual ~IXqvTypedTable() = default;
  // The logical table name ("topics").
  virtual QString TypedTableName() const = 0;
  // The column names in column order, as the interface addresses them.
  virtual QStringList TypedColumnNames() const = 0;
};

// A stored value as the typed interfaces give it.
template <class T>
T XqvTypedValue(const QVariant& aValue) {
  if (aValue.isNull() || !aValue.isValid()) return T();
  return aValue.value<T>();
}

#define XQV_TYPED_COLUMN_ENUM(name, ...) col_##name,
#define XQV_TYPED_COLUMN_NAME(name, ...) QStringLiteral(#name),

#define XQV_TYPED_COLUMN_DECLARE(name, kind, ...)                                        \
  virtual XQV_CTYPE_##kind Get_##name(const TXqvMemDataTable& aTable) const = 0;         \
  virtual void Set_##name(TXqvMemDataTable& aTable, const XQV_CTYPE_##kind& aValue) = 0; \
  virtual bool IsNull_##name(const TXqvMemDataTable& aTable) const = 0;                  \
  virtual void SetNull_##name(TXqvMemDataTable& aTable) = 0;

#define XQV_TYPED_TABLE_DECLARE(logical, ...)                                       \
  class I##logical : public IXqvTypedTable {                                        \
   public:                                                                          \
    enum Column : int { XQV_TABLE_##logical(XQV_TYPED_COLUMN_ENUM) ColumnCount };   \
    XQV_TABLE_##logical(XQV_TYPED_COLUMN_DECLARE)                                   \
  };

XQV_CLIENT_TABLES(XQV_TYPED_TABLE_DECLARE)

#define XQV_TYPED_COLUMN_IMPLEMENT(name, kind, ...)                                                  \
  XQV_CTYPE_##kind Get_##name(const TXqvMemDataTable& aTable) const override {                       \
    return XqvTypedValue<XQV_CTYPE_##kind>(aTable.Value(static_cast<int>(TIntf::col_##name)));       \
  }                                                                                                  \
  void Set_##name(TXqvMemDataTable& aTable, const XQV_CTYPE_##kind& aValue) override {               \
    aTable.SetValue(static_cast<int>(TIntf::col_##name), QVariant::fromValue(aValue));               \
  }                                                                                                  \
  bool IsNull_##name(const TXqvMemDataTable& aTable) const override {                                \
    const QVariant v = aTable.Value(static_cast<int>(TIntf::col_##name));                            \
    return v.isNull() || !v.isValid();                                                               \
  }                                                                                                  \
  void SetNull_##name(TXqvMemDataTable& aTable) override {                                           \
    aTable.SetValue(static_cast<int>(TIntf::col_##name), QVariant());                                \
  }

// TBase: the rules base (IXqvTableRules or one derived from it); TIntf: the
// interface to implement (I<table> or one derived from it).
#define XQV_TYPED_RULES_DECLARE(logical, ...)                                                    \
  template <class TBase, class TIntf>                                                            \
  class T##logical##DataTableRules : public TBase, public TIntf {                                \
   public:                                                                                       \
    using TBase::TBase;                                                                          \
    QString TypedTableName() const override { return QStringLiteral(#logical); }                 \
    QStringList TypedColumnNames() const override {                                              \
      return {XQV_TABLE_##logical(XQV_TYPED_COLUMN_NAME)};                                       \
    }                                                                                            \
    XQV_TABLE_##logical(XQV_TYPED_COLUMN_IMPLEMENT)                                              \
  };

XQV_CLIENT_TABLES(XQV_TYPED_RULES_DECLARE)
