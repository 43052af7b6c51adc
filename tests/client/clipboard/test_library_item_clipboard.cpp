// The library item clipboard through the large-stream clipboard on the
// display: what a copy puts there, pastes into the target folder with the
// copied-id map, payloads only for pasted items, lists that do not load,
// the selection of the library tree with its warning, and a cut completing
// once the clipboard changes hands after the paste.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ClipboardFixture.h"
#include "Xqv.Types.BuiltInLibraryItems.h"

using namespace cliptest;

namespace {

class LibraryItemClipboard : public ClipboardFixture {
 protected:
  // A folder with two pictures and a variable.
  void Folder() {
    folder = Item(QStringLiteral("Folder"), xlkFolder);
    png1 = libtest::Picture({12, 10}, "png", QColor(200, 0, 0));
    png2 = libtest::Picture({8, 30}, "png", QColor(0, 0, 200));
    pic1 = Picture(QStringLiteral("Red"), png1, folder);
    pic2 = Picture(QStringLiteral("Blue"), png2, folder);
    variable = Item(QStringLiteral("Version"), xlkVariable);
    XqvLibraryItems->MoveItem(variable, folder, xlamAddChild);
    XqvLibraryItems->SetItemContentFromBytes(variable, QByteArray("not sent as a stream"));
  }
  QStringList StreamNames() {
    auto clip = xqv::di::GlobalContainer().Resolve<IXqvServiceClipboard>();
    QStringList names;
    const TXqvClipboardPasteInfo info = clip->GetPasteInfo();
    for (int i = 0; i < info.StreamCount; ++i) {
      const TXqvClipboardStreamInfo s = clip->GetStreamInfo(i);
      names << QStringLiteral("%1:%2").arg(s.FileName).arg(s.UserTag);
    }
    return names;
  }
  QStringList Children(const QString& aParent) {
    QStringList out;
    for (const auto& i : XqvLibraryItems->GetItemList({}))
      if (XqvLibraryItems->GetItemParent(i.Id) == aParent) out << i.Id;
    return out;
  }
  QString folder, pic1, pic2, variable;
  QByteArray png1, png2;
};

}  // namespace

TEST_F(LibraryItemClipboard, AFolderWithTwoPicturesAndAVariablePastesTwiceAsIndependentSets) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  Folder();
  const QString system = libtest::FirstSystemVariable();
  ASSERT_TRUE(Handler->CopyLibraryItems({folder, pic1, QString(), pic2, variable, system}));
  EXPECT_EQ(StreamNames(), (QStringList{QStringLiteral("LibraryItems.xml:1"), pic1 + QStringLiteral(".content:2"),
                                        pic2 + QStringLiteral(".content:2")}));
  ASSERT_TRUE(Handler->CanPaste());

  // The root is current (no user interface answers): the items land there,
  // the folder's children inside the new folder.
  Handler->Paste();
  const QHash<QString, QString> first = Handler->CopyPastedItemIds();
  ASSERT_EQ(first.size(), 4);
  const QString newFolder = first.value(folder);
  EXPECT_EQ(XqvLibraryItems->GetItemParent(newFolder), libtest::Root());
  for (const QString& old : {pic1, pic2, variable})
    EXPECT_EQ(XqvLibraryItems->GetItemParent(first.value(old)), newFolder);
  EXPECT_EQ(Content(first.value(pic1)), png1);
  EXPECT_EQ(Tree()->LastSelectedByIds.size(), 4);
  EXPECT_EQ(Tree()->LastColumn, -1);

  // A second paste makes another set with new ids, into the folder of the
  // current picture.
  Tree()->Tree.setProperty("ColIdLibraryItemsIdx", 2);
  Handler->Paste();
  const QHash<QString, QString> second = Handler->CopyPastedItemIds();
  ASSERT_EQ(second.size(), 4);
  for (const QString& old : {folder, pic1, pic2, variable}) EXPECT_NE(first.value(old), second.value(old));
  EXPECT_EQ(Tree()->LastColumn, 2);
  Tree()->Tree.setProperty("ColIdLibraryItemsIdx", QVariant());

  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(libtest::Sql(File, QStringLiteral("select count(*) from libraryitems where caption like 'Red%' or "
                                              "caption like 'Blue%' or caption like 'Version%' or caption like "
                                              "'Folder%'")),
            QStringLiteral("12"));
  const QString md5 = libtest::Sql(File, QStringLiteral("select hex(content) from libraryitemscontent where "
                                                        "idlibraryitems = '%1'")
                                             .arg(second.value(pic2)));
  EXPECT_EQ(QByteArray::fromHex(md5.toLatin1()), png2);
}

TEST_F(LibraryItemClipboard, PayloadsGoOnlyToItemsThePasteMade) {
  const QString victim = Picture(QStringLiteral("Victim"), QByteArray("victim bytes"), QString());
  const QString source = Picture(QStringLiteral("Source"), QByteArray("source bytes"), QString());
  // A copy whose list names one item and whose streams name another.
  auto clip = xqv::di::GlobalContainer().Resolve<IXqvServiceClipboard>();
  auto model = XqvCreateLibraryItemModelByKindDb(xlkPicture);
  model->LoadFromDbLibraryItem(source);
  const TXqvCliModelLibraryItemList list{model};
  const QByteArray xml = XqvSaveLibraryItemModelsToXml(&list).toUtf8();
  clip->BeginCopy(false);
  using TStream = std::tuple<QString, int, QByteArray>;
  const QList<TStream> streams = {TStream{QStringLiteral("LibraryItems.xml"), 1, xml},
                                  TStream{victim + QStringLiteral(".content"), 2, QByteArray("overwritten")},
                                  TStream{victim + QStringLiteral(".source"), 3, QByteArray("overwritten")},
                                  TStream{source + QStringLiteral(".content"), 2, QByteArray("pasted")}};
  for (const auto& [name, tag, bytes] : streams) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    TXqvClipboardStreamInfo info;
    info.FileName = name;
    info.UserTag = tag;
    info.Size = bytes.size();
    clip->AddStream(info, &b);
  }
  clip->EndCopy();
  Handler->Paste();
  EXPECT_EQ(Content(victim), QByteArray("victim bytes"));
  ASSERT_EQ(Handler->CopyPastedItemIds().size(), 1);
  EXPECT_EQ(Content(Handler->CopyPastedItemIds().value(source)), QByteArray("pasted"));
}

TEST_F(LibraryItemClipboard, AListThatDoesNotLoadPastesNothingAndIsLogged) {
  auto clip = xqv::di::GlobalContainer().Resolve<IXqvServiceClipboard>();
  const int before = XqvLibraryItems->GetItemList({}).size();
  for (const QByteArray& xml : {QByteArray("<items><item kind=\"picture\""),
                                QByteArray("<!DOCTYPE x [<!ENTITY e \"e\">]><items/>")}) {
    clip->BeginCopy(false);
    QBuffer b;
    b.setData(xml);
    b.open(QIODevice::ReadOnly);
    TXqvClipboardStreamInfo info;
    info.FileName = QStringLiteral("libraryitems.XML");
    info.UserTag = 1;
    info.Size = xml.size();
    clip->AddStream(info, &b);
    clip->EndCopy();
    Log()->Lines.clear();
    Handler->Paste();
    EXPECT_EQ(XqvLibraryItems->GetItemList({}).size(), before);
    EXPECT_TRUE(Log()->Contains(QStringLiteral("does not load"))) << Log()->Lines.join('\n').toStdString();
  }
}

TEST_F(LibraryItemClipboard, SelectionCopiesWarnAboutSystemVariablesAndACutCompletesOnceTheClipboardChangesHands) {
  Folder();
  const QString system = libtest::FirstSystemVariable();
  // Only system variables: nothing changes and nobody is told.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  Tree()->Selected = {system};
  const size_t told = Notes->GetPastNotifications().size();
  Handler->CopySelectedLibraryItems(false);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(Notes->GetPastNotifications().size(), told);

  // A picture and a system variable: the picture goes, the user hears of one.
  Tree()->Selected = {pic1, system};
  Handler->CopySelectedLibraryItems(true);
  ASSERT_EQ(Notes->GetPastNotifications().size(), told + 1);
  EXPECT_TRUE(Notes->GetPastNotifications().back().Msg.startsWith(QStringLiteral("1 library items couldn't be copied")));
  EXPECT_TRUE(Handler->HasPendingCut());
  // A new cut gives the one before up.
  Tree()->Selected = {folder, pic1, pic2, variable};
  Handler->CopySelectedLibraryItems(true);
  EXPECT_EQ(xqv::di::GlobalContainer().Resolve<IXqvServiceClipboard>()->GetPasteInfo().StreamCount, 3);
  EXPECT_TRUE(Handler->HasPendingCut());

  // Pasting confirms the cut; it completes when another owner takes the
  // clipboard, and the copying side gives its sections up.
  const QUuid op = xqv::di::GlobalContainer().Resolve<IXqvServiceClipboard>()->GetPasteInfo().OperationID;
  const QString section = QStringLiteral("/dev/shm") + QString::fromLatin1(XqvClipboardShmName(
                              QStringLiteral("Local\\XqvClip_Data_") + op.toString(QUuid::Id128).toUpper() +
                              QStringLiteral("_0")));
  EXPECT_TRUE(QFile::exists(section)) << section.toStdString();
  Handler->Paste();
  EXPECT_TRUE(Handler->HasPendingCut());
  QGuiApplication::clipboard()->setText(QStringLiteral("someone else"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(Handler->HasPendingCut());
  EXPECT_FALSE(QFile::exists(section));
}
