#pragma once
#include <string>

// The names of the page messages, in and out: the "msgType" of every JSON
// object the program and the web pages send each other. The route table of
// the page commands and every message builder take the names from here; the
// page's scripts take them from data/wwwRoot/js/messages.js, which the page's
// test checks against this list (tools/page-messages prints it), so a renamed
// or misspelt type shows up in one place.
//
// Each entry: the name in the code, the message type.
#define ORPEX_PAGE_MESSAGES(X)                                                                                   \
    /* ---- From the pages --------------------------------------------------- */                              \
    X(Hello, "hello")                          /* also the answer */                                          \
    X(ModalClose, "modal-btnClose")            /* also sent: closes the dialog on every page */               \
    X(NewFile, "toolbar-btnNewFile")                                                                           \
    X(NewFileConfirm, "toolbar-btnNewFile-confirm")                                                            \
    X(OneShot, "toolbar-btnStartOneTest")                                                                      \
    X(OneShotConfirm, "toolbar-btnStartOneTest-confirm")                                                       \
    X(StartDialog, "toolbar-btnStartNewTest")  /* also sent: opens the start dialog */                        \
    X(StartTest, "modalStartTestSet-StartNewTest")                                                             \
    X(StopTest, "toolbar-btnStopTest")                                                                         \
    X(ExportDialog, "toolbar-btnExportExcel")                                                                  \
    X(ExportExcel, "modal-btnExportExcel-confirm")                                                             \
    X(CountDownDialog, "toolbar-btnTestTimer") /* also sent: opens the count-down dialog */                   \
    X(SetCountDown, "modalCountDownQuestion-confirm")                                                          \
    X(LimitDialog, "toolbar-btnLimitSet")      /* also sent: opens the limit dialog */                        \
    X(SaveLimits, "modalLimit-save")                                                                           \
    X(UnitDialog, "toolbar-btnUnitPrecisionSet") /* also sent: opens the unit dialog */                       \
    X(SaveUnits, "modalUnitPrecision-save")                                                                    \
    X(PrintDialog, "toolbar-btnPrintReport")   /* also sent: opens the print dialog */                        \
    X(Print, "modalPrintSet-print")                                                                            \
    X(SearchDialog, "toolbar-btnSearchDevice") /* also sent: opens the search dialog */                       \
    X(SearchDevice, "modalSearchDevice-comfirm") /* sic: the pages spell it so */                             \
    X(PageChanged, "pageChanged")                                                                              \
    X(GotoPage, "btnGotoPage")                                                                                 \
    X(RowsPerPage, "btnSetHistoryRowsPerPage") /* also sent: the size and index in force */                   \
    X(TranslateEn, "toolbar-btnTranslateEn")                                                                   \
    X(TranslateCh, "toolbar-btnTranslateCh")                                                                   \
    X(ChartHistory, "chartHistory") /* also sent, to the page that asked: the whole test reduced */           \
    X(WorkCancel, "workCancel")     /* a page's Cancel of the long work under way */                          \
    /* ---- To the pages ----------------------------------------------------- */                              \
    X(ShowCompany, "ShowCompany")                                                                              \
    X(HideCompany, "HideCompany")                                                                              \
    X(Status, "Status")                                                                                        \
    X(StatusBarMsg, "statusBarMsg")                                                                            \
    X(LanguageChange, "languageChange")                                                                        \
    X(ModeChanged, "modeChanged")                                                                              \
    X(CalcElectricEnergyChanged, "CalcElectricEnergyChanged")                                                  \
    X(UnitPrecision, "unitPrecision")                                                                          \
    X(Limit, "limit")                                                                                          \
    X(NewestSampleData, "newestSampleData")                                                                    \
    X(NewestSampleDataNormal, "newestSampleDataNormal")                                                        \
    X(MinMaxAverageData, "MinMaxAverageData")                                                                  \
    X(ExceedLimit, "exceedLimit")                                                                              \
    X(ClearData, "clearData")                                                                                  \
    X(PageSampleData, "pageSampleData")                                                                        \
    X(NewFileQuestion, "toolbar-btnNewFile-question")                                                          \
    X(OneShotQuestion, "toolbar-btnStartOneTest-question")                                                     \
    X(ExportQuestion, "toolbar-btnExportExcel-question")                                                       \
    X(DownloadFile, "downLoadFile")                                                                            \
    X(WorkProgress, "workProgress") /* an export's or a report's progress */                                  \
    X(Refused, "commandRefused")    /* to the page that sent a command only: why it was refused or failed */

namespace PageMsg {

#define ORPEX_PAGE_MESSAGE_NAME(name, type) constexpr char name[] = type;
ORPEX_PAGE_MESSAGES(ORPEX_PAGE_MESSAGE_NAME)
#undef ORPEX_PAGE_MESSAGE_NAME

// The opening of a hand-written message, {"msgType":"<type>", to which the
// builder appends its members and the closing brace.
inline std::string Head(const char* type)
{
    return std::string("{\"msgType\":\"") + type + '"';
}

// A message without members: {"msgType":"<type>"}.
inline std::string Plain(const char* type)
{
    return Head(type) + '}';
}

} // namespace PageMsg
