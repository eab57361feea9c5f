#pragma once
#include <string>

// The names of the page messages, in and out: the "msgType" of every JSON
// object the program and the web pages send each other. The route table of
// the page commands and every message builder take the names from here, so a
// renamed or misspelt type shows up in one place (the page's scripts,
// data/wwwRoot/js/, spell the same names).
namespace PageMsg {

// ---- From the pages ---------------------------------------------------------
constexpr char Hello[] = "hello"; // also the answer
constexpr char ModalClose[] = "modal-btnClose"; // also sent: closes the dialog on every page
constexpr char NewFile[] = "toolbar-btnNewFile";
constexpr char NewFileConfirm[] = "toolbar-btnNewFile-confirm";
constexpr char OneShot[] = "toolbar-btnStartOneTest";
constexpr char OneShotConfirm[] = "toolbar-btnStartOneTest-confirm";
constexpr char StartDialog[] = "toolbar-btnStartNewTest"; // also sent: opens the start dialog
constexpr char StartTest[] = "modalStartTestSet-StartNewTest";
constexpr char StopTest[] = "toolbar-btnStopTest";
constexpr char ExportDialog[] = "toolbar-btnExportExcel";
constexpr char ExportExcel[] = "modal-btnExportExcel-confirm";
constexpr char CountDownDialog[] = "toolbar-btnTestTimer"; // also sent: opens the count-down dialog
constexpr char SetCountDown[] = "modalCountDownQuestion-confirm";
constexpr char LimitDialog[] = "toolbar-btnLimitSet"; // also sent: opens the limit dialog
constexpr char SaveLimits[] = "modalLimit-save";
constexpr char UnitDialog[] = "toolbar-btnUnitPrecisionSet"; // also sent: opens the unit dialog
constexpr char SaveUnits[] = "modalUnitPrecision-save";
constexpr char PrintDialog[] = "toolbar-btnPrintReport"; // also sent: opens the print dialog
constexpr char Print[] = "modalPrintSet-print";
constexpr char SearchDialog[] = "toolbar-btnSearchDevice"; // also sent: opens the search dialog
constexpr char SearchDevice[] = "modalSearchDevice-comfirm"; // sic: the pages spell it so
constexpr char PageChanged[] = "pageChanged";
constexpr char GotoPage[] = "btnGotoPage";
constexpr char RowsPerPage[] = "btnSetHistoryRowsPerPage"; // also sent: the size and index in force
constexpr char TranslateEn[] = "toolbar-btnTranslateEn";
constexpr char TranslateCh[] = "toolbar-btnTranslateCh";
constexpr char ChartHistory[] = "chartHistory"; // also sent, to the page that asked: the whole test reduced

// ---- To the pages -----------------------------------------------------------
constexpr char ShowCompany[] = "ShowCompany";
constexpr char HideCompany[] = "HideCompany";
constexpr char Status[] = "Status";
constexpr char StatusBarMsg[] = "statusBarMsg";
constexpr char LanguageChange[] = "languageChange";
constexpr char ModeChanged[] = "modeChanged";
constexpr char CalcElectricEnergyChanged[] = "CalcElectricEnergyChanged";
constexpr char UnitPrecision[] = "unitPrecision";
constexpr char Limit[] = "limit";
constexpr char NewestSampleData[] = "newestSampleData";
constexpr char NewestSampleDataNormal[] = "newestSampleDataNormal";
constexpr char MinMaxAverageData[] = "MinMaxAverageData";
constexpr char ExceedLimit[] = "exceedLimit";
constexpr char ClearData[] = "clearData";
constexpr char PageSampleData[] = "pageSampleData";
constexpr char NewFileQuestion[] = "toolbar-btnNewFile-question";
constexpr char OneShotQuestion[] = "toolbar-btnStartOneTest-question";
constexpr char ExportQuestion[] = "toolbar-btnExportExcel-question";
constexpr char DownloadFile[] = "downLoadFile";
constexpr char WorkProgress[] = "workProgress"; // an export's or a report's progress
// To the page that sent a command only: why it was refused or failed.
constexpr char Refused[] = "commandRefused";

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
