/*
 * Turns a system variable's id into its current text. The id's position in the built-in list
 * becomes a TSysVar, and Compute then asks the project, the topics or the clock for the value.
 * Helpers throw when an object they need is absent, and GetSystemVariableValue turns that into the
 * text "error".
 */
#include "u_Xqv_Variables.h"

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.BuiltInLibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// The index of a system variable in the built-in list; -1 for other ids.
int IndexOfId(const QString& anId) {
  const QList<TXqvBuiltInLibraryItem> items = XqvBuiltInLibraryItems();
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i].Id == anId) return int(i);
  return -1;
}

// In the order of the built-in list.
enum TSysVar {
  // The position is the meaning, since GetSystemVariableValue casts the list index: svProjectTitle
  // is 0, svTopicTitle 17, svYearLong 19. Reordering either side alone would swap the values.
  svProjectTitle, svProjectCopyright, svProjectAuthor, svProjectVersion, svProjectSummary, svProjectComment,
  svDate, svDateLong, svDay, svDayLong, svMonth, svMonthLong, svCurrentDateTime, svCurrentPageNumber,
  svTotalNumberOfPages, svTime, svTimeLong, svTopicTitle, svYear, svYearLong
};

QString DateTimeFormatOf(TSysVar aVar) {
  if (!XqvProjectsMetaEx) throw EInvalidOperation(QStringLiteral("No project meta values"));
  const TXqvProjectDateTimeFormat f = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  switch (aVar) {
    case svDate: return f.Date;
    case svDateLong: return f.DateLong;
    case svDay: return f.Day;
    case svDayLong: return f.DayLong;
    case svMonth: return f.Month;
    case svMonthLong: return f.MonthLong;
    case svCurrentDateTime: return f.CurrentDateTime;
    case svTime: return f.Time;
    case svTimeLong: return f.TimeLong;
    case svYear: return f.Year;
    // Stands for svYearLong; Compute has already dealt with the variables that are not dates or
    // times.
    default: return f.YearLong;
  }
}

QString Compute(TSysVar aVar) {
  // Tested before the project, so the page placeholders stay empty rather than "error" when no
  // project exists.
  if (aVar == svCurrentPageNumber || aVar == svTotalNumberOfPages) return {};
  if (!XqvProjects) throw EInvalidOperation(QStringLiteral("No project"));
  switch (aVar) {
    case svProjectTitle: return XqvProjects->GetProjectTitle();
    case svProjectCopyright: return XqvProjects->GetProjectCopyright();
    case svProjectAuthor: return XqvProjects->GetProjectAuthor();
    case svProjectVersion: return XqvProjects->GetProjectVersion();
    case svProjectSummary: return XqvProjects->GetProjectSummary();
    case svProjectComment: return XqvProjects->GetProjectComment();
    case svTopicTitle: {
      if (!XqvTopics) throw EInvalidOperation(QStringLiteral("No topics"));
      // A generation moves the content API's current topic topic by topic.
      const QString topic = CurrentGenerator ? XqvTopics->GetCurrentTopic()
                                             : XqvUI ? XqvUI->GetCurrentTopic() : QString();
      return XqvTopics->GetTopicCaption(topic);
    }
    // What remains are the date and time variables, formatted below.
    default: break;
  }
  const QLocale locale = XqvLocaleOfLanguageId(XqvProjects->GetProjectLanguage());
  // An empty function means no clock was set, and the system time is used.
  const auto& clock = XqvSystemVariablesClock();
  return XqvFormatDateTime(DateTimeFormatOf(aVar), clock ? clock() : QDateTime::currentDateTime(), locale);
}

}  // namespace

std::function<QDateTime()>& XqvSystemVariablesClock() {
  // Created at the first call and returned by reference, so assigning to the result replaces the
  // clock for later values.
  static std::function<QDateTime()> clock;
  return clock;
}

QString GetBuiltInLibraryFolderCaption(const QString& anId) { return XqvBuiltInLibraryItemCaption(anId); }

bool IsSystemVariableId(const QString& anId) { return IndexOfId(anId) >= 0; }

QString GetSystemVariableValue(const QString& anId) {
  const int index = IndexOfId(anId);
  // Must come before the cast: -1 is no TSysVar.
  if (index < 0) return {};
  try {
    return Compute(TSysVar(index));
  } catch (...) {
    return QStringLiteral("error");
  }
}
