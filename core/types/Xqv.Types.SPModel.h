#pragma once
// Rows of another project's file as the read-only direct project reader
// returns them. The reader (client/data) reads a row of its query into a
// model with FromDataSet; one definition serves the reader and the trees.
#include <QDateTime>
#include <QList>
#include <QString>

class TXqvSPDataSet;

struct TXqvSPModelTopic {
  QString idtopics;
  QString idparent;
  qint32 order = 0;
  qint32 kind = 0;
  QString caption;
  QString description;
  QString urllink;
  QString urlfile;
  QString urlcontent;
  QString headertext;
  qint32 headerkind = 0;
  QString footertext;
  qint32 footerkind = 0;
  QString helpid;
  qint32 helpcontext = 0;
  qint32 visibility = 0;
  qint32 iconindex = 0;
  QString idstatus;
  QDateTime datecreated;
  QDateTime datemodified;
  QString idproject;
  QString lockedby;
  static TXqvSPModelTopic FromDataSet(const TXqvSPDataSet& aDataSet);
};

struct TXqvSPModelKeyword {
  QString idkeywords;
  QString idparent;
  QString caption;
  QString idproject;
  QString lockedby;
  static TXqvSPModelKeyword FromDataSet(const TXqvSPDataSet& aDataSet);
};

struct TXqvSPModelLibraryItem {
  QString idlibraryitems;
  QString idparent;
  QString caption;
  QString extension;
  QString urllink;
  QString urlfile;
  qint32 kind = 0;
  qint32 source = 0;
  QString idproject;
  QString lockedby;
  static TXqvSPModelLibraryItem FromDataSet(const TXqvSPDataSet& aDataSet);
};
