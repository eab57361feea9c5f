// The names of the page messages, in and out: the "msgType" of every message
// the page and the program send each other, under the names the program's
// code gives them (app/pages/PageProtocol.h). Every script takes the types
// from here; the page's test checks this table against the program's own
// (tools/page-messages), so the two cannot drift apart unnoticed.
(function (O) {
  'use strict';
  O.MSG = Object.freeze({
    Hello: 'hello',
    ModalClose: 'modal-btnClose',
    NewFile: 'toolbar-btnNewFile',
    NewFileConfirm: 'toolbar-btnNewFile-confirm',
    OneShot: 'toolbar-btnStartOneTest',
    OneShotConfirm: 'toolbar-btnStartOneTest-confirm',
    StartDialog: 'toolbar-btnStartNewTest',
    StartTest: 'modalStartTestSet-StartNewTest',
    StopTest: 'toolbar-btnStopTest',
    ExportDialog: 'toolbar-btnExportExcel',
    ExportExcel: 'modal-btnExportExcel-confirm',
    CountDownDialog: 'toolbar-btnTestTimer',
    SetCountDown: 'modalCountDownQuestion-confirm',
    LimitDialog: 'toolbar-btnLimitSet',
    SaveLimits: 'modalLimit-save',
    UnitDialog: 'toolbar-btnUnitPrecisionSet',
    SaveUnits: 'modalUnitPrecision-save',
    PrintDialog: 'toolbar-btnPrintReport',
    Print: 'modalPrintSet-print',
    SearchDialog: 'toolbar-btnSearchDevice',
    SearchDevice: 'modalSearchDevice-comfirm',
    PageChanged: 'pageChanged',
    GotoPage: 'btnGotoPage',
    RowsPerPage: 'btnSetHistoryRowsPerPage',
    TranslateEn: 'toolbar-btnTranslateEn',
    TranslateCh: 'toolbar-btnTranslateCh',
    ChartHistory: 'chartHistory',
    WorkCancel: 'workCancel',
    ShowCompany: 'ShowCompany',
    HideCompany: 'HideCompany',
    Status: 'Status',
    StatusBarMsg: 'statusBarMsg',
    LanguageChange: 'languageChange',
    ModeChanged: 'modeChanged',
    CalcElectricEnergyChanged: 'CalcElectricEnergyChanged',
    UnitPrecision: 'unitPrecision',
    Limit: 'limit',
    NewestSampleData: 'newestSampleData',
    NewestSampleDataNormal: 'newestSampleDataNormal',
    MinMaxAverageData: 'MinMaxAverageData',
    ExceedLimit: 'exceedLimit',
    ClearData: 'clearData',
    PageSampleData: 'pageSampleData',
    NewFileQuestion: 'toolbar-btnNewFile-question',
    OneShotQuestion: 'toolbar-btnStartOneTest-question',
    ExportQuestion: 'toolbar-btnExportExcel-question',
    DownloadFile: 'downLoadFile',
    WorkProgress: 'workProgress',
    Refused: 'commandRefused'
  });
})(window.Orpex);
