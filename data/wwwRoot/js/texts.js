// Every text of the page's own, in the program's two languages (the program
// decides which: "languageChange"). A new text goes into both tables. Why a
// field or command is refused is the program's to say: its words arrive
// with each dialog's data and in its refusals, never kept here.
(function (O) {
  'use strict';

  // Quantity names, index 0 to 9 as the program numbers them.
  var NAMES = {
    zh: ['时间', '电压', '电流', '功率', '功率因数', '频率', '有效电量', '视在电量', '无功电量', '电流和'],
    en: ['Time', 'Voltage', 'Current', 'Power', 'Power factor', 'Frequency', 'Active energy', 'Apparent energy', 'Reactive energy', 'Current sum']
  };

  // ---- Texts --------------------------------------------------------------
  var TEXT = {
    zh: {
      connecting: '正在连接…', online: '已连接', offline: '连接断开，%1 秒后重连…', reconnecting: '正在重连…',
      offlineWhy: '连接断开（%2），%1 秒后重连…', closedTooManyPages: '打开的页面太多', closedTooLong: '页面消息太长',
      closedTooManyMessages: '页面消息太多', closedTooSlow: '页面消息发送太慢',
      start: '开始测试', stop: '停止测试', oneShot: '单次测试', newFile: '新建文件', countDown: '倒计时',
      limits: '上下限', units: '单位精度', export: '导出Excel', print: '打印报告', search: '搜索设备',
      newest: '最新数据', chart: '实时曲线', stats: '统计', history: '历史数据',
      pgNewest: '最新页', pgNewer: '上一页', pgOlder: '下一页', pgOldest: '最早页', gotoPage: '跳到页', go: '跳转',
      rowsPerPage: '每页行数', set: '设置', page: '%1 / %2', noData: '暂无数据',
      portOpen: '串口已打开', portClosed: '串口未打开', testOn: '测试中', testOff: '未测试', fileOpen: '文件已打开', fileClosed: '无记录文件',
      mode0: '无测试', mode1: '常规测试', mode2: '单次测试', mode3: '触发测试', mode4: '电流和测试',
      energyOn: '计算电量', energyOff: '不计算电量', exceed: '超限 %1',
      min: '最小值', minTime: '最小值时间', max: '最大值', maxTime: '最大值时间', average: '平均值', quantity: '项目', index: '序号',
      tip: '提示', cont: '继续', cancel: '取消', close: '关闭', save: '保存', confirm: '确定',
      qNewFile: '当前数据将被清空，是否新建记录文件？', qOneShot: '单次测试将清空当前测试数据，是否继续？',
      exportTitle: '导出Excel', excelName: 'Excel 文件名', startTitle: '开始测试', normal: '常规测试', trigger: '触发测试',
      interval: '采样间隔（秒）', countDownOpt: '倒计时（0 为不启用）', day: '天', hour: '时', minute: '分', second: '秒',
      triggerDuration: '触发持续时间（秒）', triggerCurrent: '触发电流（%1）', calcEnergy: '计算电量',
      bt0: '新建文件并开始', bt1: '清空并开始', bt2: '开始', bt3: '继续',
      countDownTitle: '倒计时', limitTitle: '上下限设置', lower: '下限', upper: '上限',
      unitTitle: '单位与精度', unit: '单位', precision: '小数位', auto: '自动',
      printTitle: '打印报告', pdfName: 'PDF 文件名', searchTitle: '搜索设备', port: '串口', device: '设备类型',
      download: '下载：', triggerRecord: '最新触发记录 #%1：%2',
      lineEditLogoPath: 'Logo', lineEditMainTitle: '报告标题', head: '页眉 %1', footL: '页脚左 %1', footR: '页脚右 %1',
      checkBoxHistory: '历史数据', checkBoxEnergy: '电量', checkBoxVoltageChart: '电压曲线', checkBoxCurrentChart: '电流曲线',
      checkBoxPowerChart: '功率曲线', checkBoxPowerFactorChart: '功率因数曲线', checkBoxEnergyChart: '电量曲线',
      chartPick: '曲线', curveTitle: '%1(%2)曲线', energyName: '电能量',
      pick_voltage: '电压', pick_current: '电流', pick_power: '功率', pick_powerFactor: '功率因数', pick_Frequency: '频率', pick_energy: '电量',
      // As the desktop's status bar and tables write them.
      total: '总数：%1', days: '%1天 %2', daysMs: '%1天 %2',
      products: '产品', product: '保存为产品', reset: '清零'
    },
    en: {
      connecting: 'Connecting…', online: 'Connected', offline: 'Disconnected, retrying in %1 s…', reconnecting: 'Reconnecting…',
      offlineWhy: 'Disconnected (%2), retrying in %1 s…', closedTooManyPages: 'too many pages are open',
      closedTooLong: 'a message was too long', closedTooManyMessages: 'too many messages', closedTooSlow: 'a message came too slowly',
      start: 'Start test', stop: 'Stop test', oneShot: 'Single shot', newFile: 'New file', countDown: 'Count-down',
      limits: 'Limits', units: 'Units', export: 'Export Excel', print: 'Print report', search: 'Search device',
      newest: 'Newest sample', chart: 'Live chart', stats: 'Statistics', history: 'History',
      pgNewest: 'Newest', pgNewer: 'Newer', pgOlder: 'Older', pgOldest: 'Oldest', gotoPage: 'Go to page', go: 'Go',
      rowsPerPage: 'Rows per page', set: 'Set', page: '%1 / %2', noData: 'No data',
      portOpen: 'Port open', portClosed: 'Port closed', testOn: 'Testing', testOff: 'Idle', fileOpen: 'File open', fileClosed: 'No record file',
      mode0: 'No test', mode1: 'Normal test', mode2: 'Single shot', mode3: 'Trigger test', mode4: 'Current sum test',
      energyOn: 'Energy on', energyOff: 'Energy off', exceed: 'Over limit %1',
      min: 'Min', minTime: 'Min time', max: 'Max', maxTime: 'Max time', average: 'Average', quantity: 'Quantity', index: 'No.',
      tip: 'Tip', cont: 'Continue', cancel: 'Cancel', close: 'Close', save: 'Save', confirm: 'OK',
      qNewFile: 'The shown data will be cleared. Create a new record file?', qOneShot: 'A single shot clears the shown test. Continue?',
      exportTitle: 'Export Excel', excelName: 'Excel file name', startTitle: 'Start test', normal: 'Normal', trigger: 'Trigger',
      interval: 'Interval (s)', countDownOpt: 'Count-down (0 = off)', day: 'Day', hour: 'Hour', minute: 'Min', second: 'Sec',
      triggerDuration: 'Trigger duration (s)', triggerCurrent: 'Trigger current (%1)', calcEnergy: 'Calculate energy',
      bt0: 'New file and start', bt1: 'Clear and start', bt2: 'Start', bt3: 'Continue',
      countDownTitle: 'Count-down', limitTitle: 'Limits', lower: 'Lower', upper: 'Upper',
      unitTitle: 'Units and precision', unit: 'Unit', precision: 'Decimals', auto: 'Auto',
      printTitle: 'Print report', pdfName: 'PDF file name', searchTitle: 'Search device', port: 'Port', device: 'Device type',
      download: 'Download: ', triggerRecord: 'Newest trigger record #%1: %2',
      lineEditLogoPath: 'Logo', lineEditMainTitle: 'Report title', head: 'Header %1', footL: 'Footer left %1', footR: 'Footer right %1',
      checkBoxHistory: 'History', checkBoxEnergy: 'Energy', checkBoxVoltageChart: 'Voltage chart', checkBoxCurrentChart: 'Current chart',
      checkBoxPowerChart: 'Power chart', checkBoxPowerFactorChart: 'Power factor chart', checkBoxEnergyChart: 'Energy chart',
      chartPick: 'Curve', curveTitle: '%1 (%2) curve', energyName: 'Energy',
      pick_voltage: 'Voltage', pick_current: 'Current', pick_power: 'Power', pick_powerFactor: 'PF', pick_Frequency: 'Freq.', pick_energy: 'Energy',
      total: 'Total: %1', days: '%1 d %2', daysMs: '%1 d %2',
      products: 'Products', product: 'Save as product', reset: 'Reset'
    }
  };

  O.NAMES = NAMES;
  O.TEXT = TEXT;
})(window.Orpex);
