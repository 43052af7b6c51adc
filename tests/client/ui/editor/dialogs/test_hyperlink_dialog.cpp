// The hyperlink dialog offscreen: what each kind of target fills in, what
// OK refuses, the target strings that come back, the anchors read from the
// topics' stored content, and "Clear link".
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

#include "DialogsFixture.h"
#include "Xqv.Cli.Forms.Hyperlink.Edit.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_General.h"

using namespace dialogstest;

namespace {

// Each test drives the dialog through Call: the answer is set up first, the modal window opens,
// the answer reads and changes its widgets and closes it, and the returned TCall is checked. The
// other helpers focus a topic in the link tree, read the anchor list and build the target string
// of a topic link. Project, topics, anchors and the tree come from the base fixture.
class HyperlinkDialog : public TDialogsFixture {
 protected:
  std::shared_ptr<TwinHyperlink> Dialog() {
    return std::dynamic_pointer_cast<TwinHyperlink>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFormHyperlinkEdit>());
  }
  // The three strings are passed in by reference, so after the call they hold what the dialog made
  // of them, or the original values if it left them alone.
  struct TCall {
    bool Result = false;
    QString Text, Target, Style;
  };
  // One call; anAnswer runs in the shown window (and must close it).
  TCall Call(bool isFromEditor, bool insertNew, const QString& aText, const QString& aTarget,
             const std::function<void(TwinHyperlink&)>& anAnswer) {
    const auto d = Dialog();
    // The style passed in is "Emphasis" each time. A test can therefore tell a style the dialog
    // chose or cleared from one it did not touch.
    TCall c{false, aText, aTarget, QStringLiteral("Emphasis")};
    WhenShown(d.get(), [&] { anAnswer(*d); });
    // Blocks until anAnswer has closed the window. An answer that forgets to do so hangs the test
    // here.
    c.Result = d->EditHyperlink(isFromEditor, insertNew, c.Text, c.Target, c.Style);
    return c;
  }
  // The tree is addressed by indexes of its source model, so the topic is looked up by its id
  // first.
  static void Focus(TwinHyperlink& d, const QString& anId) {
    d.tvTopicLink->SetFocusedSourceIndex(d.tvTopicLink->FindById(anId));
  }
  // Entry 0 is never an anchor but the text for "none", so the first real anchor has index 1.
  static QStringList Anchors(TwinHyperlink& d) {
    QStringList a;
    for (int i = 0; i < d.cmbAnchorLink->count(); ++i) a << d.cmbAnchorLink->itemText(i);
    return a;
  }
  // Builds the stored form: kind, first parameter, second parameter and a closing comma. An id T1
  // without an anchor gives "topiclink,T1,,". Both values go into one arg() call, so a percent
  // sign in the id is not taken for a placeholder.
  static QString Topic(const QString& anId, const QString& anAnchor = QString()) {
    return QStringLiteral("topiclink,%1,%2,").arg(anId, anAnchor);
  }
};

TEST_F(HyperlinkDialog, NewLinkToAnAnchorOfATopic) {
  // A previous call leaves an e-mail link and another navigation choice.
  Call(true, false, QStringLiteral("old"), QStringLiteral("navigation,last,,"), [](TwinHyperlink& d) {
    d.btnCancel->click();
  });
  const TCall c = Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
    EXPECT_EQ(d.windowTitle(), "Insert hyperlink");
    EXPECT_EQ(d.galLinkTo->CheckedIndex(), TwinHyperlink::lkSpecificTopic);
    EXPECT_EQ(d.pcMain->currentWidget(), d.tabTopic);
    // A new link starts with no topic chosen, and so with no text: the text is taken from the
    // topic once one is focused.
    EXPECT_FALSE(d.tvTopicLink->FocusedSourceIndex().isValid());
    EXPECT_TRUE(d.edDisplayedText->isEnabled());
    EXPECT_TRUE(d.edDisplayedText->text().isEmpty());
    // The earlier call showed "navigation,last", so this proves that its choice was reset.
    EXPECT_TRUE(d.rbNavigationDefault->isChecked());
    EXPECT_TRUE(d.rbInternetLink->isChecked());
    EXPECT_FALSE(d.btnClearLink->isEnabled());
    EXPECT_TRUE(d.lytStyle->isVisible());
    // A new link proposes "Hyperlink" and ignores the "Emphasis" passed in.
    EXPECT_EQ(d.cmbStyle->currentData().toString(), "Hyperlink");
    // The tree taking the keyboard focus makes a node current on its own:
    // that names nothing.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(d.tvTopicLink, &focusIn);
    EXPECT_TRUE(d.edDisplayedText->text().isEmpty());
    // Lets the event loop run once, so that work the focus event may have put off is done before a
    // topic is focused.
    QTest::qWait(1);
    // Focusing a topic reads its anchors (a table cell's too) and names the link.
    Focus(d, Alpha);
    EXPECT_EQ(Anchors(d), (QStringList{"Do not link to any anchor", "intro", "cell_one"}));
    EXPECT_TRUE(d.cmbAnchorLink->isEnabled());
    EXPECT_EQ(d.edDisplayedText->text(), "Alpha");
    // A topic without anchors afterwards leaves the disabled "none" entry.
    Focus(d, Beta);
    EXPECT_EQ(Anchors(d), QStringList{"No anchors in this topic"});
    EXPECT_FALSE(d.cmbAnchorLink->isEnabled());
    Focus(d, BetaOne);
    // Index 1 is "deep", the only anchor of this topic.
    d.cmbAnchorLink->setCurrentIndex(1);
    d.btnOk->click();
  });
  EXPECT_TRUE(c.Result);
  EXPECT_EQ(c.Target, Topic(BetaOne, "deep"));
  EXPECT_EQ(c.Text, "Beta one");
  EXPECT_EQ(c.Style, "Hyperlink");
}

TEST_F(HyperlinkDialog, EditingShowsTheTargetOnItsPage) {
  // Each row gives a stored target, the page it should open on, what that page should show, and
  // the target that an immediate OK returns.
  struct TCase {
    const char* Name;
    QString Target;
    int Page;
    std::function<void(TwinHyperlink&)> Check;
    QString Back;  // what OK without changes gives
  };
  const TCase cases[] = {
      {"topic with anchor", Topic(Alpha, "cell_one"), TwinHyperlink::lkSpecificTopic,
       [&](TwinHyperlink& d) {
         // The first parameter selects the topic in the tree and the second one its anchor.
         EXPECT_EQ(d.tvTopicLink->IdOf(d.tvTopicLink->FocusedSourceIndex()), Alpha);
         EXPECT_EQ(d.cmbAnchorLink->currentText(), "cell_one");
         EXPECT_EQ(d.edDisplayedText->text(), "the text") << "an existing link keeps its text";
         EXPECT_FALSE(d.rbNavigationDefault->isChecked()) << "another kind's parameter selects no navigation";
       },
       Topic(Alpha, "cell_one")},
      {"topic whose anchor is gone", Topic(Alpha, "gone"), TwinHyperlink::lkSpecificTopic,
       [](TwinHyperlink& d) { EXPECT_EQ(d.cmbAnchorLink->currentIndex(), 0); }, Topic(Alpha)},
      {"e-mail", QStringLiteral("urltopic,mailto:a@b.org,Hello there,"), TwinHyperlink::lkInternetEmail,
       [](TwinHyperlink& d) {
         // The "mailto:" prefix decides between address and e-mail. It is cut off for the field
         // and put back by OK.
         EXPECT_TRUE(d.rbEmailLink->isChecked());
         EXPECT_EQ(d.edEmailAddress->text(), "a@b.org");
         EXPECT_EQ(d.edEmailSubject->text(), "Hello there");
         EXPECT_TRUE(d.edEmailAddress->isEnabled());
         EXPECT_FALSE(d.edInternetUrl->isEnabled());
       },
       QStringLiteral("urltopic,mailto:a@b.org,Hello there,")},
      {"capital MAILTO is an address", QStringLiteral("urltopic,MAILTO:a@b.org,,"), TwinHyperlink::lkInternetEmail,
       [](TwinHyperlink& d) {
         // The prefix is compared with its case, so "MAILTO:" stays part of an ordinary Internet
         // address.
         EXPECT_TRUE(d.rbInternetLink->isChecked());
         EXPECT_EQ(d.edInternetUrl->text(), "MAILTO:a@b.org");
       },
       QStringLiteral("urltopic,MAILTO:a@b.org,,")},
      {"next sibling", QStringLiteral("navigation,Next,SIBLING,"), TwinHyperlink::lkNavigation,
       [](TwinHyperlink& d) {
         // Keywords are read without regard to case and written in lower case: "Next,SIBLING"
         // comes back as "next,sibling".
         EXPECT_TRUE(d.rbNavigationNext->isChecked());
         EXPECT_TRUE(d.cbNavigationNextSibling->isChecked());
         EXPECT_TRUE(d.cbNavigationNextSibling->isEnabled());
         // A sibling box is usable only while its own radio button is chosen.
         EXPECT_FALSE(d.cbNavigationPreviousSibling->isEnabled());
       },
       QStringLiteral("navigation,next,sibling,")},
      {"no comma", QStringLiteral("https://example.org/x"), TwinHyperlink::lkInternetEmail,
       [](TwinHyperlink& d) { EXPECT_EQ(d.edInternetUrl->text(), "https://example.org/x"); },
       QStringLiteral("urltopic,https://example.org/x,,")},
      {"relative file", QStringLiteral("filelink, docs/a.pdf ,Relative,"), TwinHyperlink::lkFile,
       [](TwinHyperlink& d) { EXPECT_TRUE(d.cbFilePathRelative->isChecked()); },
       QStringLiteral("filelink,docs/a.pdf,relative,")},
      {"counter", QStringLiteral("counterlink,c-1,,"), TwinHyperlink::lkCounter,
       [](TwinHyperlink& d) { EXPECT_EQ(d.edCounterId->text(), "c-1"); }, QStringLiteral("counterlink,c-1,,")},
  };
  // Three more rows normalise their input. A string without a comma is taken as an Internet
  // address, blanks around a file path are dropped, and an anchor that no longer exists is left
  // out of the result.
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    const TCall c = Call(true, false, QStringLiteral("the text"), k.Target, [&](TwinHyperlink& d) {
      EXPECT_EQ(d.windowTitle(), "Edit hyperlink");
      EXPECT_EQ(d.galLinkTo->CheckedIndex(), k.Page);
      // An existing link keeps its displayed text, so the field is locked.
      EXPECT_FALSE(d.edDisplayedText->isEnabled());
      EXPECT_TRUE(d.btnClearLink->isEnabled());
      k.Check(d);
      d.btnOk->click();
    });
    EXPECT_TRUE(c.Result);
    EXPECT_EQ(c.Target, k.Back);
    EXPECT_EQ(c.Text, "the text");
  }
}

TEST_F(HyperlinkDialog, OkRefusesWhatIsMissing) {
  // Page is opened first, Set then takes away the one value that page needs, and Message is the
  // refusal expected for it.
  struct TCase {
    int Page;
    std::function<void(TwinHyperlink&)> Set;
    const char* Message;
  };
  // The project topic is in the tree like the others, but it is refused as a target with the same
  // message as no topic at all.
  const TCase cases[] = {
      {TwinHyperlink::lkSpecificTopic, [](TwinHyperlink&) {},
       "No topic or invalid topic selection. Please select a topic to link to."},
      {TwinHyperlink::lkSpecificTopic, [](TwinHyperlink& d) { Focus(d, XQV_PROJECT_TOPIC_ID); },
       "No topic or invalid topic selection. Please select a topic to link to."},
      {TwinHyperlink::lkNavigation, [](TwinHyperlink& d) { XqvUncheckAll(d.rbNavigationDefault->group()); },
       "No navigation option has been selected. Please select a navigation item."},
      {TwinHyperlink::lkInternetEmail, [](TwinHyperlink& d) { d.edInternetUrl->clear(); },
       "The Internet link provided is empty. Please specify an Internet link."},
      {TwinHyperlink::lkInternetEmail,
       [](TwinHyperlink& d) {
         // The e-mail radio button has to be chosen first; otherwise OK would check the Internet
         // address instead.
         d.rbEmailLink->click();
         d.edEmailAddress->clear();
       },
       "The e-mail address provided is empty. Please specify an e-mail address."},
      {TwinHyperlink::lkFile, [](TwinHyperlink& d) { d.edFilePath->clear(); },
       "The file path specified is empty. Please specify a file path."},
      {TwinHyperlink::lkCounter, [](TwinHyperlink& d) { d.edCounterId->clear(); },
       "The counter ID specified is empty. Please specify a counter ID."},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Message);
    // One answer for the one message box that the refused OK brings up.
    Dialogs->Then({.Result = mrOk});
    const TCall c = Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
      d.galLinkTo->SetChecked(k.Page);
      k.Set(d);
      // Set last, so that a missing text cannot be the reason for the refusal.
      d.edDisplayedText->setText(QStringLiteral("shown"));
      d.btnOk->click();
      EXPECT_TRUE(d.isVisible()) << "the window stays open";
      // The refused OK leaves the window open, so the callback closes it with Cancel, which also
      // makes the result false.
      d.btnCancel->click();
    });
    EXPECT_FALSE(c.Result);
    EXPECT_EQ(Dialogs->Last().Text, QString::fromUtf8(k.Message));
    EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  }
  // A new link needs its text; blanks are no text.
  Dialogs->Then({.Result = mrOk});
  Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
    // The topic is valid here, so only the blank text is left to refuse.
    Focus(d, Gamma);
    d.edDisplayedText->setText(QStringLiteral("   "));
    d.btnOk->click();
    EXPECT_TRUE(d.isVisible());
    d.btnCancel->click();
  });
  EXPECT_EQ(Dialogs->Last().Text,
            "The displayed text field is empty. Please enter a text to be displayed for the new link.");
}

TEST_F(HyperlinkDialog, TypedValuesComeBackTrimmedAndCarryOverBetweenKinds) {
  // The displayed text follows the typed address until the author types in it.
  TCall c = Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
    d.galLinkTo->Item(TwinHyperlink::lkInternetEmail)->click();
    EXPECT_EQ(d.pcMain->currentWidget(), d.tabInternet);
    d.edInternetUrl->setFocus();
    // Real key events are sent, because the text has to follow what is typed. The blanks at both
    // ends are still mirrored at this point.
    QTest::keyClicks(d.edInternetUrl, QStringLiteral(" https://example.org/ "));
    EXPECT_EQ(d.edDisplayedText->text(), " https://example.org/ ");
    d.cbInternetNewWindow->setChecked(true);
    d.btnOk->click();
  });
  // OK trims the address and the text, and the "new window" box becomes the second parameter,
  // "blank".
  EXPECT_EQ(c.Target, "urltopic,https://example.org/,blank,");
  EXPECT_EQ(c.Text, "https://example.org/");
  // An internet link edited, then "File": the same text is the path.
  c = Call(true, false, QStringLiteral("x"), QStringLiteral("urltopic,\\\\server\\share\\a.txt,,"),
           [&](TwinHyperlink& d) {
             // The literal stands for \\server\share\a.txt. Switching the kind carries the value
             // over from the address field to the path field.
             d.galLinkTo->Item(TwinHyperlink::lkFile)->click();
             EXPECT_EQ(d.edFilePath->text(), "\\\\server\\share\\a.txt");
             d.btnOk->click();
           });
  EXPECT_EQ(c.Target, "filelink,\\\\server\\share\\a.txt,,");
  // The path chosen in the file dialog replaces the typed one, and a new
  // link's text follows it.
  Dialogs->Then({.Confirm = true, .Files = {QStringLiteral("/tmp/chosen.pdf")}});
  c = Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
    d.galLinkTo->Item(TwinHyperlink::lkFile)->click();
    d.edFilePath->setText(QStringLiteral("typed"));
    // Calls the button's handler directly; the queued answer stands in for the file dialog and
    // returns the chosen path.
    d.edFilePathEllipsisClick();
    EXPECT_EQ(d.edFilePath->text(), "/tmp/chosen.pdf");
    d.cbFilePathRelative->setChecked(true);
    d.btnOk->click();
  });
  EXPECT_EQ(Dialogs->Last().Kind, "open");
  EXPECT_EQ(Dialogs->Last().FilterIndex, 1);
  EXPECT_TRUE(Dialogs->Last().Filter.startsWith("All Files  (*.*)|*.*"));
  EXPECT_EQ(c.Target, "filelink,/tmp/chosen.pdf,relative,");
  EXPECT_EQ(c.Text, "/tmp/chosen.pdf");
  // A mail address keeps its subject exactly and loses trailing blanks only.
  c = Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
    d.galLinkTo->Item(TwinHyperlink::lkInternetEmail)->click();
    d.rbEmailLink->click();
    EXPECT_FALSE(d.edInternetUrl->isEnabled());
    d.edEmailAddress->setText(QStringLiteral(" me@x.org  "));
    d.edEmailSubject->setText(QStringLiteral(" A, \"quoted\" subject "));
    d.edDisplayedText->setText(QStringLiteral("Mail me"));
    d.btnOk->click();
  });
  // The subject contains a comma and quotes, so it is stored in quotes with the inner ones
  // doubled. Without that, its comma would be read as the end of the parameter.
  EXPECT_EQ(c.Target, "urltopic,mailto: me@x.org,\" A, \"\"quoted\"\" subject \",");
  // Reading the string back gives the subject exactly as typed, outer blanks included.
  EXPECT_EQ(XqvEditorHelper->GetHyperlinkInfoFromString(c.Target).Param2, " A, \"quoted\" subject ");
  // Navigation: the radio's caption is the text; the sibling box of another
  // radio does not count.
  c = Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
    d.galLinkTo->Item(TwinHyperlink::lkNavigation)->click();
    d.rbNavigationPrevious->click();
    EXPECT_TRUE(d.cbNavigationPreviousSibling->isEnabled());
    // The box stays checked while another radio button is chosen next, so the result shows that a
    // disabled box adds no "sibling".
    d.cbNavigationPreviousSibling->setChecked(true);
    d.rbNavigationParent->click();
    EXPECT_FALSE(d.cbNavigationPreviousSibling->isEnabled());
    EXPECT_EQ(d.edDisplayedText->text(), "Parent topic");
    d.btnOk->click();
  });
  EXPECT_EQ(c.Target, "navigation,parent,,");
  EXPECT_EQ(c.Text, "Parent topic");
}

TEST_F(HyperlinkDialog, WithoutEditorNoTextNoStyleNoClearLink) {
  // Both flags are false: the dialog is asked for a target alone, with no text in an editor behind
  // it.
  const TCall c = Call(false, false, QString(), QStringLiteral("counterlink,c-2,,"), [&](TwinHyperlink& d) {
    EXPECT_FALSE(d.lytDisplayedText->isVisible());
    EXPECT_FALSE(d.lytStyle->isVisible());
    EXPECT_FALSE(d.btnClearLink->isVisible());
    d.edCounterId->setText(QStringLiteral(" c-3 "));
    d.btnOk->click();
  });
  EXPECT_TRUE(c.Result);
  EXPECT_EQ(c.Target, "counterlink,c-3,,");
  // The style went in as "Emphasis" and comes back empty, since no style can be chosen in this
  // mode.
  EXPECT_TRUE(c.Style.isEmpty());
  EXPECT_TRUE(c.Text.isEmpty());
}

TEST_F(HyperlinkDialog, ClearLinkAndCancel) {
  const QString target = Topic(Gamma);
  // No: nothing changes and the window stays; Cancel then gives false.
  Dialogs->Then({.Result = mrNo});
  TCall c = Call(true, false, QStringLiteral("t"), target, [&](TwinHyperlink& d) {
    d.btnClearLink->click();
    EXPECT_TRUE(d.isVisible());
    // A change on another kind's field must not show in the result, because Cancel discards
    // everything.
    d.edCounterId->setText(QStringLiteral("changed"));
    d.btnCancel->click();
  });
  EXPECT_EQ(Dialogs->Last().Text, "Are you sure you want to clear the link associated with the selected text ?");
  EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
  EXPECT_FALSE(c.Result);
  // After Cancel, target and style are exactly what was passed in.
  EXPECT_EQ(c.Target, target);
  EXPECT_EQ(c.Style, "Emphasis");
  // Yes: true with an empty target and the text as passed.
  Dialogs->Then({.Result = mrYes});
  // There is no click on OK: answering Yes closes the window by itself.
  c = Call(true, false, QStringLiteral("t"), target, [&](TwinHyperlink& d) { d.btnClearLink->click(); });
  EXPECT_TRUE(c.Result);
  EXPECT_TRUE(c.Target.isEmpty());
  EXPECT_EQ(c.Text, "t");
}

TEST_F(HyperlinkDialog, NoTableOfContentsNoWindow) {
  // The fixture's handler now leaves the request for the tree unanswered. The exception comes
  // before any window opens, so no answer is set up for one.
  AnswerToc = false;
  QString text, target, style;
  try {
    Dialog()->EditHyperlink(true, true, text, target, style);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Couldn't get main tree toc");
  }
  EXPECT_FALSE(Dialog()->isVisible());
}

TEST_F(HyperlinkDialog, TheStyleListOffersTheCharacterTemplates) {
  // A reference to the collection the dialog reads, so clearing and filling it here decides what
  // the style list can offer.
  TRVStyleTemplateCollection& templates = modGeneral->RVStyleTemplates().Style.StyleTemplates;
  templates.Clear();
  const auto add = [&](const char* aName, TRVStyleTemplateKind aKind) {
    TRVStyleTemplate t;
    t.Name = QString::fromLatin1(aName);
    t.Kind = aKind;
    templates.Add(t);
  };
  // Only templates of the kind rvstkText are offered. "Normal" and "Quote" are of other kinds and
  // stay out, and the rest is sorted by name although "Strong" was added first.
  add("Strong", TRVStyleTemplateKind::rvstkText);
  add("Normal", TRVStyleTemplateKind::rvstkParaText);
  add("Emphasis", TRVStyleTemplateKind::rvstkText);
  add("Quote", TRVStyleTemplateKind::rvstkPara);
  // A new link wants "Hyperlink": missing, it is added (off the quick
  // styles) and the first entry is chosen.
  TCall c = Call(true, true, QString(), QString(), [&](TwinHyperlink& d) {
    QStringList entries;
    for (int i = 0; i < d.cmbStyle->count(); ++i) entries << d.cmbStyle->itemText(i);
    // "Hyperlink" is not among the entries of this call, although the collection has it
    // afterwards. That is why the first entry is selected instead.
    EXPECT_EQ(entries, (QStringList{"Emphasis", "Strong"}));
    EXPECT_EQ(d.cmbStyle->currentText(), "Emphasis");
    Focus(d, Gamma);
    d.btnOk->click();
  });
  EXPECT_EQ(c.Style, "Emphasis");
  const int added = templates.FindByName(QStringLiteral("Hyperlink"));
  // A missing name gives a negative index, so this has to hold before the collection is indexed.
  ASSERT_GE(added, 0);
  EXPECT_FALSE(templates[added].QuickAccess);
  EXPECT_EQ(templates[added].Kind, TRVStyleTemplateKind::rvstkText);
  // An edited link without a template at the caret: the name passed in.
  const auto d = Dialog();
  // EditHyperlink is called directly here because Call passes "Emphasis" as the style, which is
  // also the first entry. "Strong" proves that the name passed in was selected.
  QString text = QStringLiteral("t"), target = Topic(Gamma), style = QStringLiteral("Strong");
  WhenShown(d.get(), [&] {
    EXPECT_EQ(d->cmbStyle->currentText(), "Strong");
    d->btnOk->click();
  });
  EXPECT_TRUE(d->EditHyperlink(true, false, text, target, style));
  EXPECT_EQ(style, "Strong");
}

}  // namespace
