#pragma once
// The recording notification service of the widget tests with scripted
// input boxes: each SelectQuery takes the next answer (a text typed and
// confirmed, or nothing for Cancel) and is recorded. Registered once per
// process in the global container, before the fixture would register the
// plain recording one.
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "XqvRecordedNotifications.h"
#include "Xqv.Di.h"

namespace xqvtest {

struct TQuery {
  QString Caption;
  QString Prompt;
  QString Value;  // the default shown
};

class TQueryNotifications : public TRecordedNotifications {
 public:
  static std::shared_ptr<TQueryNotifications> Instance() {
    static const std::shared_ptr<TQueryNotifications> made = [] {
      auto n = std::make_shared<TQueryNotifications>();
      xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceUserNotification>(n);
      return n;
    }();
    return made;
  }
  bool SelectQuery(const QString& aCaption, const QString& aPrompt, const QStringList&, QString& aValue, bool,
                   const TXqvInputQueryValidationProc&) override {
    Queries.push_back({aCaption, aPrompt, aValue});
    if (Answers.empty()) {
      ADD_FAILURE() << "an input box nobody answers: " << qPrintable(aPrompt);
      return false;
    }
    const std::optional<QString> answer = Answers.front();
    Answers.pop_front();
    if (!answer) return false;
    aValue = *answer;
    return true;
  }

  // The open dialog answers with Program (empty: cancelled) and keeps the
  // filter it was given.
  QString OpenDialog(const QString& aFilter, const QString&, int, const QString&, const QString&) override {
    OpenFilters << aFilter;
    return std::exchange(Program, QString());
  }
  using TRecordedNotifications::OpenDialog;

  std::deque<std::optional<QString>> Answers;
  QString Program;
  QStringList OpenFilters;
  std::vector<TQuery> Queries;
};

}  // namespace xqvtest
