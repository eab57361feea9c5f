<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ComboBoxItemDelegate</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>确定删除？</source>
        <translation>Are you sure to delete?</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DeviceConnect</name>
    <message>
        <source>正在连接设备%1（%2）……</source>
        <translation>Connecting the device %1 (%2)…</translation>
    </message>
</context>
<context>
    <name>DialogSupport</name>
    <message>
        <source>请输入数值</source>
        <translation>Enter a number</translation>
    </message>
    <message>
        <source>请输入整数</source>
        <translation>Enter a whole number</translation>
    </message>
    <message>
        <source>最多 %1 位小数</source>
        <translation>At most %1 decimals</translation>
    </message>
    <message>
        <source>请输入 %1 范围内的数值</source>
        <translation>Enter a value in the range %1</translation>
    </message>
</context>
<context>
    <name>ExcelExport</name>
    <message>
        <source>正在导出Excel：第 %1 行，共 %2 行</source>
        <translation>Exporting to Excel: row %1 of %2</translation>
    </message>
    <message>
        <source>正在保存Excel文件……</source>
        <translation>Saving the Excel file...</translation>
    </message>
</context>
<context>
    <name>ExcelWorkbook</name>
    <message>
        <source>获取需要导出的数据列失败</source>
        <translation>Failed to get the data column to be exported</translation>
    </message>
    <message>
        <source>创建excel表格失败！</source>
        <translation>Failed to create excel!</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>The historical record</translation>
    </message>
    <message>
        <source>历史记录表创建失败</source>
        <translation>Failed to create the history table</translation>
    </message>
    <message>
        <source>触发记录</source>
        <translation>Trigger records</translation>
    </message>
    <message>
        <source>触发记录表创建失败</source>
        <translation>Failed to create trigger record table</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>statistical</translation>
    </message>
    <message>
        <source>统计表创建失败</source>
        <translation>The statistics table creation failed</translation>
    </message>
    <message>
        <source>开始时间：</source>
        <translation>Start time:</translation>
    </message>
    <message>
        <source>结束时间：</source>
        <translation>End time:</translation>
    </message>
    <message>
        <source>总时间：</source>
        <translation>Total time:</translation>
    </message>
    <message>
        <source>样本总数：</source>
        <translation>Total number of samples:</translation>
    </message>
    <message>
        <source>合格样本数：</source>
        <translation>Number of qualified samples:</translation>
    </message>
    <message>
        <source>不合格样本数：</source>
        <translation>Number of unqualified samples:</translation>
    </message>
    <message>
        <source>合格率：</source>
        <translation>The percent of pass :</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Average</translation>
    </message>
    <message>
        <source>保存EXCEL失败</source>
        <translation>Failed to save EXCEL</translation>
    </message>
</context>
<context>
    <name>HistoryViewMinMaxModel</name>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Average</translation>
    </message>
    <message>
        <source>%1%2：%3
时间：%4</source>
        <translation>%1%2：%3
Time: %4</translation>
    </message>
    <message>
        <source>%1%2：%3</source>
        <translation>%1%2：%3</translation>
    </message>
</context>
<context>
    <name>KCurveChart</name>
    <message>
        <source>标题标题</source>
        <translation>Chart Title</translation>
    </message>
    <message>
        <source>图像大小不能为空</source>
        <translation>Image Size can&apos;t empty</translation>
    </message>
</context>
<context>
    <name>KSql</name>
    <message>
        <source>未打开文件</source>
        <translation>Unopened file</translation>
    </message>
    <message>
        <source>记录文件已损坏：%1</source>
        <translation>The record file is damaged: %1</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>File does not exist: %1</translation>
    </message>
    <message>
        <source>不是普通文件：%1</source>
        <translation>Not a regular file: %1</translation>
    </message>
    <message>
        <source>记录文件旁的%1不是普通文件，不能打开</source>
        <translation>%1 beside the record file is not a regular file; the file cannot be opened</translation>
    </message>
    <message>
        <source>文件大小%1字节不是页大小%2字节的整数倍</source>
        <translation>the file size of %1 bytes is not a whole number of %2-byte pages</translation>
    </message>
    <message>
        <source>文件大小%1字节与%2页×%3字节不符</source>
        <translation>the file size of %1 bytes does not match %2 pages of %3 bytes</translation>
    </message>
    <message>
        <source>记录文件含有触发器或视图，不能打开</source>
        <translation>The record file contains triggers or views and cannot be opened</translation>
    </message>
    <message>
        <source>记录文件缺少表[%1]</source>
        <translation>The record file has no table [%1]</translation>
    </message>
    <message>
        <source>记录文件的表[%1]缺少列[%2]</source>
        <translation>Table [%1] of the record file has no column [%2]</translation>
    </message>
    <message>
        <source>不支持版本[%1]的文件格式</source>
        <translation>Version [%1] file format is not supported</translation>
    </message>
    <message>
        <source>设备信息为空</source>
        <translation>The device information is empty</translation>
    </message>
    <message>
        <source>测试信息为空</source>
        <translation>The test information is empty</translation>
    </message>
    <message>
        <source>不支持的测试模式[%1]</source>
        <translation>Test mode [%1] is not supported</translation>
    </message>
    <message>
        <source>记录文件的版本号[%1]不是数字</source>
        <translation>The version number [%1] of the record file is not a number</translation>
    </message>
    <message>
        <source>记录文件的日志模式无法改为DELETE</source>
        <translation>The journal mode of the record file cannot be set to DELETE</translation>
    </message>
    <message>
        <source>新建文件失败</source>
        <translation>Failed to create the file</translation>
    </message>
    <message>
        <source>新建文件夹失败</source>
        <translation>new folder failed</translation>
    </message>
    <message>
        <source>没有打开文件</source>
        <translation>file isn&apos;t opened</translation>
    </message>
    <message>
        <source>记录文件中没有第%1条数据</source>
        <translation>The record file has no record %1</translation>
    </message>
    <message>
        <source>记录文件写入失败：%1</source>
        <translation>Failed to write the record file: %1</translation>
    </message>
    <message>
        <source>记录文件的连接不可用</source>
        <translation>The record file&apos;s connection is not available</translation>
    </message>
    <message>
        <source>记录文件的版本[%1]比本程序的版本[%2]新，只能查看，不能写入</source>
        <translation>The record file&apos;s version [%1] is newer than this program&apos;s [%2]: it can be viewed, not written</translation>
    </message>
    <message>
        <source>文件夹不存在：%1</source>
        <translation>The folder does not exist: %1</translation>
    </message>
    <message>
        <source>目标是一个文件夹：%1</source>
        <translation>The target is a folder: %1</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <source>没有写入权限：%1</source>
        <translation>No permission to write: %1</translation>
    </message>
    <message>
        <source>文件系统只读：%1</source>
        <translation>The file system is read-only: %1</translation>
    </message>
    <message>
        <source>写入文件数据失败：%1</source>
        <translation>Failed to write file data: %1</translation>
    </message>
    <message>
        <source>文件名为空</source>
        <translation>The file name is empty</translation>
    </message>
    <message>
        <source>记录文件中的数据在删除时被改动</source>
        <translation>The record file&apos;s data changed while rows were removed</translation>
    </message>
    <message>
        <source>记录文件在读取后被改动，请重新打开</source>
        <translation>The record file was changed after it was read; open it again</translation>
    </message>
    <message>
        <source>记录文件已被删除</source>
        <translation>The record file has been deleted</translation>
    </message>
    <message>
        <source>记录文件已被替换</source>
        <translation>The record file has been replaced by another file</translation>
    </message>
    <message>
        <source>没有写入记录文件的权限：%1</source>
        <translation>No permission to write the record file: %1</translation>
    </message>
    <message>
        <source>无法打开记录文件</source>
        <translation>The record file cannot be opened</translation>
    </message>
    <message>
        <source>记录文件不能写入</source>
        <translation>The record file cannot be written</translation>
    </message>
    <message>
        <source>记录文件被其他程序占用</source>
        <translation>The record file is in use by another program</translation>
    </message>
    <message>
        <source>记录文件已损坏</source>
        <translation>The record file is damaged</translation>
    </message>
    <message>
        <source>不是记录文件，或记录文件已损坏</source>
        <translation>Not a record file, or the record file is damaged</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>读写文件时发生I/O错误：%1</source>
        <translation>An I/O error occurred while reading or writing the file: %1</translation>
    </message>
</context>
<context>
    <name>MeterLink</name>
    <message>
        <source>串口未打开</source>
        <translation>The serial port is not open</translation>
    </message>
    <message>
        <source>串口已关闭，设备已断开</source>
        <translation>The serial port was closed: the device is disconnected</translation>
    </message>
    <message>
        <source>等待数据可读失败</source>
        <translation>Failure to wait for data to be readable</translation>
    </message>
    <message>
        <source>接收数据头失败，没有接收到数据</source>
        <translation>Failed to receive data header. No data was received</translation>
    </message>
    <message>
        <source>接收数据头长度错误</source>
        <translation>Error of receiving data header length</translation>
    </message>
    <message>
        <source>接收到数据头不正确</source>
        <translation>Incorrect data header received</translation>
    </message>
    <message>
        <source>接收数据失败</source>
        <translation>Failed to receive data</translation>
    </message>
    <message>
        <source>接收数据长度不对</source>
        <translation>The received data length is incorrect</translation>
    </message>
    <message>
        <source>接收到的数据长度值不对</source>
        <translation>The received data length value is incorrect</translation>
    </message>
    <message>
        <source>数据校验码错误</source>
        <translation>Data check code error</translation>
    </message>
    <message>
        <source>获取数据结果：</source>
        <translation>Obtain data results:</translation>
    </message>
    <message>
        <source>, 错误：</source>
        <translation>, error：</translation>
    </message>
    <message>
        <source>读取已取消</source>
        <translation>Reading cancelled</translation>
    </message>
    <message>
        <source>接收到无法识别的应答：%1个字节中没有数据头</source>
        <translation>Received an answer that could not be understood: no data header in %1 bytes</translation>
    </message>
</context>
<context>
    <name>ORPEX</name>
    <message>
        <source>打开串口失败</source>
        <translation>Failed to open serial port</translation>
    </message>
    <message>
        <source>打开失败，错误：%1</source>
        <translation>Open failed, error: %1</translation>
    </message>
    <message>
        <source>打开文件成功</source>
        <translation>Open file successfully</translation>
    </message>
    <message>
        <source>请先停止测试</source>
        <translation>Please stop the test first</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>是否保存文件？</source>
        <translation>Do you want to save the file?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>总数：%1</source>
        <translation>Total: %1</translation>
    </message>
    <message>
        <source>样本总数：%1</source>
        <translation>Total number of samples: %1</translation>
    </message>
    <message>
        <source>超限制：%1</source>
        <translation>Overlimit: %1</translation>
    </message>
    <message>
        <source>超出限制范围样本数：%1</source>
        <translation>Number of samples exceeding the limit: %1</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>serial port unopen</translation>
    </message>
    <message>
        <source>串口名称：</source>
        <translation>Serial port name:</translation>
    </message>
    <message>
        <source>触发%1：%2</source>
        <translation>Trigger %1: %2</translation>
    </message>
    <message>
        <source>触发持续：%1s</source>
        <translation>Trigger duration: %1s</translation>
    </message>
    <message>
        <source>触发持续时间：%1s</source>
        <translation>Trigger duration: %1s</translation>
    </message>
    <message>
        <source>电能量(kW·h)</source>
        <translation>Electrical energy (kW·h)</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>curve</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>测试中不能新建文件</source>
        <translation>New file cannot be created during test</translation>
    </message>
    <message>
        <source>新建文件将会关闭当前文件，是否继续？</source>
        <translation>The new file will close the current file. Do you want to continue?</translation>
    </message>
    <message>
        <source>新建文件成功</source>
        <translation>New file successfully created</translation>
    </message>
    <message>
        <source>测试中不能打开新文件</source>
        <translation>New file cannot be opened during test</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open the file</translation>
    </message>
    <message>
        <source>电参数 (*.ed)</source>
        <translation>Electrical parameters(*.ed)</translation>
    </message>
    <message>
        <source>保存文件成功</source>
        <translation>Save file successfully</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save the file</translation>
    </message>
    <message>
        <source>保存失败，错误：%1</source>
        <translation>Save failed, error: %1</translation>
    </message>
    <message>
        <source>导出Excel文件</source>
        <translation>Export Excel file</translation>
    </message>
    <message>
        <source>EXCEL files(*.xlsx)</source>
        <translation>EXCEL files(*.xlsx)</translation>
    </message>
    <message>
        <source>导出Excel失败，错误：%1</source>
        <translation>Export Excel failed, error: %1</translation>
    </message>
    <message>
        <source>导出Excel成功</source>
        <translation>Export Excel successfully</translation>
    </message>
    <message>
        <source>打开新的串口将会关闭当前文件，是否继续？</source>
        <translation>Opening a new serial port will close the current file. Do you want to continue?</translation>
    </message>
    <message>
        <source>删除勾选数据失败：%1</source>
        <translation>Failed to remove the checked rows: %1</translation>
    </message>
    <message>
        <source>采样失败1</source>
        <translation>Sampling failure 1</translation>
    </message>
    <message>
        <source>连续%1次采样失败：%2</source>
        <translation>Sampling failed %1 times in a row: %2</translation>
    </message>
    <message>
        <source>测试中不能再次开始</source>
        <translation>You cannot start the test again</translation>
    </message>
    <message>
        <source>没有打开的记录文件，无法开始测试</source>
        <translation>No record file is open; the test cannot be started</translation>
    </message>
    <message>
        <source>测试开始成功</source>
        <translation>Test started successfully</translation>
    </message>
    <message>
        <source>测试停止成功</source>
        <translation>Test stopped successfully</translation>
    </message>
    <message>
        <source>定时时间到！</source>
        <translation>Time is up!</translation>
    </message>
    <message>
        <source>串口已经断开，测试已经自动停止</source>
        <translation>The serial port has been disconnected and the test has been stopped automatically</translation>
    </message>
    <message>
        <source>单次测试将会从记录文件中删除当前测试的%1个样本，是否继续？</source>
        <translation>A single shot will delete the %1 samples of the current test from the record file. Do you want to continue?</translation>
    </message>
    <message>
        <source>定时器关闭成功</source>
        <translation>Timer closed successfully</translation>
    </message>
    <message>
        <source>定时器</source>
        <translation>The timer</translation>
    </message>
    <message>
        <source>定时器设置成功</source>
        <translation>Timer set successfully</translation>
    </message>
    <message>
        <source>当前时间：</source>
        <translation>Current time:</translation>
    </message>
    <message>
        <source>采样：%1s</source>
        <translation>Sampling: %1 s</translation>
    </message>
    <message>
        <source>采样间隔时间：%1s</source>
        <translation>Sampling interval: %1s</translation>
    </message>
    <message>
        <source>HTTP服务初始化失败</source>
        <translation>HTTP service initialization failed</translation>
    </message>
    <message>
        <source>json中%1字段不存在</source>
        <translation>The %1 field does not exist in json</translation>
    </message>
    <message>
        <source>json字段(%1)的值不是double类型</source>
        <translation>The value of the json field (%1) is not a double</translation>
    </message>
    <message>
        <source>json字段(%1)的值不是整数</source>
        <translation>The value of the json field (%1) is not an integer</translation>
    </message>
    <message>
        <source>json字段(%1)的值不是字符串</source>
        <translation>The value of the json field (%1) is not a string</translation>
    </message>
    <message>
        <source>json字段(%1)的值不是布尔型</source>
        <translation>The value of the json field (%1) is not Boolean</translation>
    </message>
    <message>
        <source>Web消息解析失败1。</source>
        <translation>Web message parsing failed 1.</translation>
    </message>
    <message>
        <source>Web消息解析失败2。</source>
        <translation>Web message parsing failed 2.</translation>
    </message>
    <message>
        <source>Web消息解析失败3。</source>
        <translation>Web message parsing failed 3.</translation>
    </message>
    <message>
        <source>页码错误</source>
        <translation>Page error</translation>
    </message>
    <message>
        <source>每页行数不能小于0</source>
        <translation>The number of rows per page cannot be less than 0</translation>
    </message>
    <message>
        <source>http://%1:%2</source>
        <translation>http://%1:%2</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;同一局域网的手机扫描二维码&lt;br/&gt;或者浏览器地址栏输入：%1&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;data:image/png;base64,%2&quot;/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;HTML&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The same LAN mobile phone scanning QR code&lt;br/&gt;or browser address bar input: %1&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;data:image/png;base64,%2&quot;/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/HTML&gt;</translation>
    </message>
    <message>
        <source>获取本地IP地址失败</source>
        <translation>Failed to get local IP address</translation>
    </message>
    <message>
        <source>二维码图像加载失败</source>
        <translation>Qr code image loading failed</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;同一局域网的手机扫描二维码&lt;br/&gt;或者浏览器地址栏输入：&lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The phone on the same LAN scans the qr code&lt;br/&gt;Or in the browser address bar input:&lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>文件名称不能包含路径分隔符、&quot;..&quot;或控制字符</source>
        <translation>The file name cannot contain a path separator, &quot;..&quot; or control characters</translation>
    </message>
    <message>
        <source>未知测试模式</source>
        <translation>Unknown test mode</translation>
    </message>
    <message>
        <source>Excel名称不能为空</source>
        <translation>The Excel name cannot be empty</translation>
    </message>
    <message>
        <source>json字段(%1)的值不是数组</source>
        <translation>The value of json field (%1) is not an array</translation>
    </message>
    <message>
        <source>PDF名称不能为空</source>
        <translation>The PDF name cannot be empty</translation>
    </message>
    <message>
        <source>正在打印中。。。</source>
        <translation>Printing in progress...</translation>
    </message>
    <message>
        <source>开始打印</source>
        <translation>Start printing</translation>
    </message>
    <message>
        <source>非模态打印结束：</source>
        <translation>End of non-modal printing:</translation>
    </message>
    <message>
        <source>没有找到串口设备</source>
        <translation>No serial device found</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>正在搜索设备中。。。</source>
        <translation>Searching device...</translation>
    </message>
    <message>
        <source>开始搜索设备</source>
        <translation>Start searching for devices</translation>
    </message>
    <message>
        <source>非模态搜索设备结束：</source>
        <translation>End of non-modal search device:</translation>
    </message>
    <message>
        <source>搜索设备成功</source>
        <translation>Search device successful</translation>
    </message>
    <message>
        <source>没有连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>没有连接设备，也没有打开记录文件</source>
        <translation>No device connected and no record file open</translation>
    </message>
    <message>
        <source>打开文件成功，但%1</source>
        <translation>Open file successfully, but %1</translation>
    </message>
    <message>
        <source>应用程序文件夹不能写入，日志、记录文件和设置都无法保存：%1</source>
        <translation>The application folder cannot be written; the log, record files and settings cannot be saved: %1</translation>
    </message>
    <message>
        <source>日志文件无法创建：%1</source>
        <translation>The log file cannot be created: %1</translation>
    </message>
    <message>
        <source>限制范围未写入记录文件：%1</source>
        <translation>The limits were not written to the record file: %1</translation>
    </message>
    <message>
        <source>不能在此文件上测试：%1</source>
        <translation>No test on this file: %1</translation>
    </message>
    <message>
        <source>记录文件已关闭，%1个等待写入的样本未能写入</source>
        <translation>The record file was closed: %1 samples waiting to be written were not written</translation>
    </message>
    <message>
        <source>记录文件写入失败，测试已停止：%1</source>
        <translation>Writing the record file failed, the test has stopped: %1</translation>
    </message>
    <message>
        <source>记录文件写入失败：%1</source>
        <translation>Failed to write the record file: %1</translation>
    </message>
    <message>
        <source>记录文件被其他程序占用，还有%1个样本等待写入，请稍后再试</source>
        <translation>Another program is using the record file and %1 samples are still waiting to be written; please try again shortly</translation>
    </message>
    <message>
        <source>记录文件无法写入：%1</source>
        <translation>The record file cannot be written: %1</translation>
    </message>
    <message>
        <source>清空记录文件失败：%1</source>
        <translation>Clearing the record file failed: %1</translation>
    </message>
    <message>
        <source>正在导出Excel中。。。</source>
        <translation>Exporting to Excel...</translation>
    </message>
    <message>
        <source>导出Excel已取消</source>
        <translation>Export to Excel cancelled</translation>
    </message>
    <message>
        <source>测试中不能导出Excel</source>
        <translation>Excel cannot be exported during a test</translation>
    </message>
    <message>
        <source>测试中不能打印报告</source>
        <translation>A report cannot be printed during a test</translation>
    </message>
    <message>
        <source>测试中不能搜索设备</source>
        <translation>Devices cannot be searched during a test</translation>
    </message>
    <message>
        <source>正在打开记录文件中。。。</source>
        <translation>Opening the record file...</translation>
    </message>
    <message>
        <source>打开文件已取消</source>
        <translation>Opening the file cancelled</translation>
    </message>
    <message>
        <source>正在连接设备中。。。</source>
        <translation>Connecting the device...</translation>
    </message>
    <message>
        <source>连接设备已取消</source>
        <translation>Connecting the device was cancelled</translation>
    </message>
    <message>
        <source>文件名称不能以&quot;.&quot;开头</source>
        <translation>The file name cannot begin with &quot;.&quot;</translation>
    </message>
    <message>
        <source>已有%1秒没有采到数据：%2</source>
        <translation>No sample for %1 s: %2</translation>
    </message>
    <message>
        <source>记录文件被其他程序占用，%1个样本等待写入</source>
        <translation>The record file is held by another program; %1 samples wait to be written</translation>
    </message>
    <message>
        <source>没有可以打开它的程序，文件保存在：%1</source>
        <translation>No program here can open it; the file is at: %1</translation>
    </message>
    <message>
        <source>页面消息太长（%1字节），最多%2字节，未处理</source>
        <translation>Page message too long (%1 bytes, at most %2 bytes): not handled</translation>
    </message>
    <message>
        <source>日志无法写入，此后的诊断信息不再记录：%1</source>
        <translation>The log cannot be written; diagnostics are no longer recorded: %1</translation>
    </message>
    <message>
        <source>没有可打印的样本</source>
        <translation>There are no samples to print</translation>
    </message>
    <message>
        <source>没有可导出的样本</source>
        <translation>There are no samples to export</translation>
    </message>
    <message>
        <source>测试结束时间已写入记录文件</source>
        <translation>The end time of the test has been written to the record file</translation>
    </message>
    <message>
        <source>定时时间到，测试已停止</source>
        <translation>Time is up, the test has stopped</translation>
    </message>
    <message>
        <source>测试已停止</source>
        <translation>The test has stopped</translation>
    </message>
    <message>
        <source>%1，但结束时间未能写入记录文件：%2</source>
        <translation>%1, but its end time could not be written to the record file: %2</translation>
    </message>
</context>
<context>
    <name>ORPEXClass</name>
    <message>
        <source>ORPEX 电参数测试记录仪</source>
        <translation>ORPEX Electrical Parameter Recorder</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>new</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;新建一个文件&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;HTML&gt;&lt;HEAD/&gt;&lt;BODY&gt;&lt;P&gt;create a new file&lt;/P&gt;&lt;/BODY&gt;&lt;/HTML&gt;</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;打开文件&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;open the file&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;保存文件&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;save the file&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>&amp;SaveAs</source>
        <translation>&amp;SaveAs</translation>
    </message>
    <message>
        <source>另保存为</source>
        <translation>saved as</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;另存为&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;saved as&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>搜索设备</source>
        <translation>Search Device</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;搜索连接的串口设备&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Search for connected serial port devices&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;关于&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;about&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Qr&amp;Code</source>
        <translation>Qr&amp;Code</translation>
    </message>
    <message>
        <source>远程连接二维码</source>
        <translation>Remote connection qr code</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;远程连接二维码&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Remote connection qr code&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>print</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;打印报告&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Print the report&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;开始测试&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;start the test&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;停止测试&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;To stop testing&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;Limit</source>
        <translation>&amp;Limit</translation>
    </message>
    <message>
        <source>限制范围</source>
        <translation>limits</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;限制范围&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;limits&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;Unit</source>
        <translation>&amp;Unit</translation>
    </message>
    <message>
        <source>设置单位和精度</source>
        <translation>Sets the unit and precision</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;设置单位和精度&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Sets the unit and precision&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>S&amp;hot</source>
        <translation>S&amp;hot</translation>
    </message>
    <message>
        <source>单次测试</source>
        <translation>Single test</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;单次测试&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Single test&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;Timer</source>
        <translation>&amp;Timer</translation>
    </message>
    <message>
        <source>测试定时器</source>
        <translation>Test timer</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;测试定时器&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Test timer&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;ExportExcel</source>
        <translation>&amp;ExportExcel</translation>
    </message>
    <message>
        <source>导出Excel</source>
        <translation>Export Excel</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;导出Excel&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt; Export Excel&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;Chinese</source>
        <translation>&amp;Chinese</translation>
    </message>
    <message>
        <source>切换中文</source>
        <translation>切换中文</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;切换中文&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;切换中文&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&amp;English</source>
        <translation>&amp;English</translation>
    </message>
    <message>
        <source>Translate into English</source>
        <translation>Translate into English</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Translate into English&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Translate into English&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>删除勾选数据</source>
        <translation>Remove Checked Rows</translation>
    </message>
    <message>
        <source>Remove History Check Row</source>
        <translation>Remove History Check Row</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;删除勾选的历史数据&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Remove Checked History Table Rows&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>自适应Y轴</source>
        <translation>Fit the Y axis automatically</translation>
    </message>
    <message>
        <source>self adaption axis Y</source>
        <translation>Fit the Y axis automatically</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;是否自动适应Y轴&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Fit the Y axis automatically&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1 下限值不能大于上限值！</source>
        <translation>The %1 lower limit cannot be greater than the upper limit!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>time</source>
        <translation>time</translation>
    </message>
    <message>
        <source>voltage</source>
        <translation>voltage</translation>
    </message>
    <message>
        <source>current</source>
        <translation>current</translation>
    </message>
    <message>
        <source>power</source>
        <translation>power</translation>
    </message>
    <message>
        <source>powerFactor</source>
        <translation>powerFactor</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>EValidEnergy</source>
        <translation>EValidEnergy</translation>
    </message>
    <message>
        <source>ETheoryEnergy</source>
        <translation>ETheoryEnergy</translation>
    </message>
    <message>
        <source>EInvalidEnergy</source>
        <translation>EInvalidEnergy</translation>
    </message>
    <message>
        <source>CurrentSum</source>
        <translation>CurrentSum</translation>
    </message>
    <message>
        <source>unkownTuple</source>
        <translation>unkownTuple</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>功率因数</source>
        <translation>Power factor</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>有效电量</source>
        <translation>Active energy</translation>
    </message>
    <message>
        <source>视在电量</source>
        <translation>Apparent energy</translation>
    </message>
    <message>
        <source>无功电量</source>
        <translation>Reactive energy</translation>
    </message>
    <message>
        <source>电流和</source>
        <translation>CurrentSum</translation>
    </message>
    <message>
        <source>未知名称</source>
        <translation>unknownName</translation>
    </message>
</context>
<context>
    <name>QtKSerialPort</name>
    <message>
        <source>串口(%1)打开错误，错误码：%2</source>
        <translation>Serial port (%1) open error, error code: %2</translation>
    </message>
    <message>
        <source>波特率设置错误，错误码：%1</source>
        <translation>Baud rate setting error, error code: %1</translation>
    </message>
    <message>
        <source>数据位设置错误，错误码：%1</source>
        <translation>Data bit setting error, error code: %1</translation>
    </message>
    <message>
        <source>奇偶校验位设置错误，错误码：%1</source>
        <translation>Parity bit setting error, error code: %1</translation>
    </message>
    <message>
        <source>停止位设置错误，错误码：%1</source>
        <translation>Stop bit setting error, error code: %1</translation>
    </message>
    <message>
        <source>流控制方式设置错误，错误码：%1</source>
        <translation>Error setting of flow control mode, error code: %1</translation>
    </message>
    <message>
        <source>串口(%1)写入长度小于数据长度，错误码：%2</source>
        <translation>Serial port (%1) write length less than data length, error code: %2</translation>
    </message>
    <message>
        <source>串口(%1)等待写入完成超时，错误码：%2</source>
        <translation>Serial port (%1) waits for write completion timeout, error code: %2</translation>
    </message>
</context>
<context>
    <name>SampleData</name>
    <message>
        <source>未知类型单位</source>
        <translation>unkown unit type</translation>
    </message>
    <message>
        <source>%d天 %02d:%02d:%02d.%03d</source>
        <translation>%d d %02d:%02d:%02d.%03d</translation>
    </message>
    <message>
        <source>%d天 %02d:%02d:%02d</source>
        <translation>%d d %02d:%02d:%02d</translation>
    </message>
    <message>
        <source>没有连接设备</source>
        <translation>No device connected</translation>
    </message>
    <message>
        <source>连接设备已取消</source>
        <translation>Connecting the device was cancelled</translation>
    </message>
</context>
<context>
    <name>StartChoices</name>
    <message>
        <source>没有测试</source>
        <translation>holds no test</translation>
    </message>
    <message>
        <source>是常规测试</source>
        <translation>holds a normal test</translation>
    </message>
    <message>
        <source>是单次测试</source>
        <translation>holds single tests</translation>
    </message>
    <message>
        <source>是触发测试</source>
        <translation>holds a trigger test</translation>
    </message>
    <message>
        <source>是电流和测试</source>
        <translation>holds a current integration test</translation>
    </message>
    <message>
        <source>触发测试</source>
        <translation>trigger test</translation>
    </message>
    <message>
        <source>电流和测试</source>
        <translation>current integration test</translation>
    </message>
    <message>
        <source>单次测试</source>
        <translation>single test</translation>
    </message>
    <message>
        <source>常规测试</source>
        <translation>normal test</translation>
    </message>
    <message>
        <source>记录文件中%1，“%2”不能用于%3</source>
        <translation>The record file %1: &quot;%2&quot; cannot be used for a %3</translation>
    </message>
</context>
<context>
    <name>StoreFile</name>
    <message>
        <source>串口%1不存在，未重新连接设备%2</source>
        <translation>Serial port %1 does not exist; device %2 was not reconnected</translation>
    </message>
    <message>
        <source>重新连接设备%1失败：%2</source>
        <translation>Failed to reconnect device %1: %2</translation>
    </message>
</context>
<context>
    <name>StoreFileOpen</name>
    <message>
        <source>正在打开记录文件……</source>
        <translation>Opening the record file...</translation>
    </message>
    <message>
        <source>正在打开记录文件：第 %1 行，共 %2 行</source>
        <translation>Opening the record file: row %1 of %2</translation>
    </message>
</context>
<context>
    <name>StoreSettings</name>
    <message>
        <source>XML文件不存在</source>
        <translation>The XML does not exist</translation>
    </message>
    <message>
        <source>XML解析错误,抛出解析异常</source>
        <translation>XML parsing error, throws parsing exception</translation>
    </message>
    <message>
        <source>XML解析错误,抛出解析异常1</source>
        <translation>XML parsing error, throws parsing exception 1</translation>
    </message>
    <message>
        <source>XML解析错误,抛出解析异常2</source>
        <translation>XML parsing error, throws parsing exception 2</translation>
    </message>
    <message>
        <source>deviceConfig节点不存在</source>
        <translation>The deviceConfig node does not exist</translation>
    </message>
    <message>
        <source>device节点不存在</source>
        <translation>Device node does not exist</translation>
    </message>
    <message>
        <source>device中节点数据为空</source>
        <translation>The node data in device is empty</translation>
    </message>
    <message>
        <source>设备(%1)协议类型(%2)未知</source>
        <translation>Device (%1) protocol type (%2) unknown</translation>
    </message>
    <message>
        <source>设备(%1)电压单位(%2)未知</source>
        <translation>Device (%1) voltage unit (%2) is unknown</translation>
    </message>
    <message>
        <source>设备(%1)电流单位(%2)未知</source>
        <translation>The device (%1) current unit (%2) is unknown</translation>
    </message>
    <message>
        <source>设备(%1)功率单位(%2)未知</source>
        <translation>The device (%1) power unit (%2) is unknown</translation>
    </message>
    <message>
        <source>设备(%1)电压精度(%2)错误</source>
        <translation>Device (%1) voltage accuracy (%2) error</translation>
    </message>
    <message>
        <source>设备(%1)电流精度(%2)错误</source>
        <translation>Device (%1) current accuracy (%2) error</translation>
    </message>
    <message>
        <source>设备(%1)功率精度(%2)错误</source>
        <translation>Device (%1) power accuracy (%2) error</translation>
    </message>
    <message>
        <source>设备(%1)功率因数精度(%2)错误</source>
        <translation>Device (%1) power factor accuracy (%2) error</translation>
    </message>
    <message>
        <source>设备(%1)频率精度(%2)错误</source>
        <translation>Device (%1) frequency accuracy (%2) error</translation>
    </message>
    <message>
        <source>设备(%1)有效电能量精度(%2)错误</source>
        <translation>Device (%1) effective electrical energy accuracy (%2) error</translation>
    </message>
    <message>
        <source>设备(%1)理论电能量精度(%2)错误</source>
        <translation>Device (%1) theoretical electrical energy accuracy (%2) error</translation>
    </message>
    <message>
        <source>设备(%1)无功电能量精度(%2)错误</source>
        <translation>Device (%1) invalid electrical energy accuracy (%2) error</translation>
    </message>
    <message>
        <source>root节点不存在</source>
        <translation>Root node does not exist</translation>
    </message>
    <message>
        <source>limit节点不存在</source>
        <translation>Limit node does not exist</translation>
    </message>
    <message>
        <source>limit节点中产品名称为空</source>
        <translation>The product name in the limit node is called null</translation>
    </message>
    <message>
        <source>limit节点中缺少节点</source>
        <translation>Nodes are missing from the limit node</translation>
    </message>
    <message>
        <source>打开limit.xml文件失败或者创建失败</source>
        <translation>Failed to open limit.xml file or failed to create it</translation>
    </message>
</context>
<context>
    <name>WidgetAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;ORPEX 电参数测试软件&lt;/b&gt; 版本 1.0.5&lt;/p&gt;&lt;p&gt;本软件按许可证提供，保留所有权利。&lt;/p&gt;&lt;p&gt;网址：&lt;a href=&quot;https://orpex.example&quot;&gt;orpex.example&lt;/a&gt;&#x3000;邮箱：&lt;a href=&quot;mailto:support@orpex.example&quot;&gt;support@orpex.example&lt;/a&gt;&lt;/p&gt;&lt;p&gt;电话：000-0000000&#x3000;传真：000-0000001&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;ORPEX Electrical Parameter Test Software&lt;/b&gt; Version 1.0.5&lt;/p&gt;&lt;p&gt;This software is provided under licence. All rights reserved.&lt;/p&gt;&lt;p&gt;Web: &lt;a href=&quot;https://orpex.example&quot;&gt;orpex.example&lt;/a&gt;&#x3000;E-mail: &lt;a href=&quot;mailto:support@orpex.example&quot;&gt;support@orpex.example&lt;/a&gt;&lt;/p&gt;&lt;p&gt;Tel: 000-0000000&#x3000;Fax: 000-0000001&lt;/p&gt;</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>WidgetCountDownTimer</name>
    <message>
        <source>测试定时器</source>
        <translation>Test timer</translation>
    </message>
    <message>
        <source>定时时间：</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>yy天 HH:mm:ss</source>
        <translation>yy &apos;d&apos; HH:mm:ss</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set up</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WidgetLimit</name>
    <message>
        <source>限制范围</source>
        <translation>limits</translation>
    </message>
    <message>
        <source>产品：</source>
        <translation>Products:</translation>
    </message>
    <message>
        <source>下限值</source>
        <translation>Lower limit</translation>
    </message>
    <message>
        <source>上限值</source>
        <translation>Upper limit</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>功率因数</source>
        <translation>Power factor</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>有效电量</source>
        <translation>Active energy</translation>
    </message>
    <message>
        <source>视在电量</source>
        <translation>Apparent energy</translation>
    </message>
    <message>
        <source>无功电量</source>
        <translation>Reactive energy</translation>
    </message>
    <message>
        <source>清零</source>
        <translation>reset</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WidgetPrintSet</name>
    <message>
        <source>打印设置</source>
        <translation>Print Setting</translation>
    </message>
    <message>
        <source>页面</source>
        <translation>Page setting</translation>
    </message>
    <message>
        <source>页眉设置</source>
        <translation>page header setting</translation>
    </message>
    <message>
        <source>LOGO路径</source>
        <translation>LOGO path</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>browse</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company Name</translation>
    </message>
    <message>
        <source>网址</source>
        <translation>Web Url</translation>
    </message>
    <message>
        <source>电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>传真</source>
        <translation>Fax</translation>
    </message>
    <message>
        <source>页脚设置</source>
        <translation>page footer setting</translation>
    </message>
    <message>
        <source>测试环境：Tx:25℃, Ti:25℃, R.H.:60%</source>
        <translation>testing environment: Tx:25℃, Ti:25℃, R.H.:60%</translation>
    </message>
    <message>
        <source>测试环境</source>
        <translation>testing environment</translation>
    </message>
    <message>
        <source>测试单位：</source>
        <translation>The test Company:</translation>
    </message>
    <message>
        <source>测试单位</source>
        <translation>The test Company</translation>
    </message>
    <message>
        <source>测试员：</source>
        <translation>Tester:</translation>
    </message>
    <message>
        <source>测试员：XXX</source>
        <translation>Tester: XXX</translation>
    </message>
    <message>
        <source>产品型号：</source>
        <translation>Product model:</translation>
    </message>
    <message>
        <source>产品型号</source>
        <translation>Product model</translation>
    </message>
    <message>
        <source>测试设备：{设备类型}</source>
        <translation>The device under test:{DeviceType}</translation>
    </message>
    <message>
        <source>测试设备</source>
        <translation>The device under test</translation>
    </message>
    <message>
        <source>测试时间：{日期}</source>
        <translation>Test Date: {DATE}</translation>
    </message>
    <message>
        <source>测试时间</source>
        <translation>The test of time</translation>
    </message>
    <message>
        <source>核验：</source>
        <translation>check:</translation>
    </message>
    <message>
        <source>核验</source>
        <translation>check</translation>
    </message>
    <message>
        <source>产品编号：</source>
        <translation>Product number:</translation>
    </message>
    <message>
        <source>产品编号</source>
        <translation>Product number</translation>
    </message>
    <message>
        <source>报告标题</source>
        <translation>report title</translation>
    </message>
    <message>
        <source>报告的主标题</source>
        <translation>report main title</translation>
    </message>
    <message>
        <source>测试报告</source>
        <translation>Test Report</translation>
    </message>
    <message>
        <source>打印电压曲线</source>
        <translation>Print voltage curve</translation>
    </message>
    <message>
        <source>打印电流曲线</source>
        <translation>Print current curve</translation>
    </message>
    <message>
        <source>打印功率曲线</source>
        <translation>Print power curve</translation>
    </message>
    <message>
        <source>打印功率因数曲线</source>
        <translation>Print power factor curve</translation>
    </message>
    <message>
        <source>打印电量曲线</source>
        <translation>Print electric energy curve</translation>
    </message>
    <message>
        <source>打印历史数据</source>
        <translation>Print History Data</translation>
    </message>
    <message>
        <source>打印电量数据</source>
        <translation>Print Electric Energy data</translation>
    </message>
    <message>
        <source>曲线图</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>保存PDF</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <source>电能量(kW·h)</source>
        <translation>Electrical energy(kW·h)</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>curve</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>LOGO图片打开失败！</source>
        <translation>LOGO picture failed to open!</translation>
    </message>
    <message>
        <source>打开LOGO文件</source>
        <translation>Open LOGO File</translation>
    </message>
    <message>
        <source>开始时间：%1</source>
        <translation>Start Time: %1</translation>
    </message>
    <message>
        <source>结束时间：%1</source>
        <translation>End Time: %1</translation>
    </message>
    <message>
        <source>总时间：%1</source>
        <translation>Total Time: %1</translation>
    </message>
    <message>
        <source>样本总数：%1</source>
        <translation>Sample Count: %1</translation>
    </message>
    <message>
        <source>合格样本数：%1</source>
        <translation>Number of qualified samples: %1</translation>
    </message>
    <message>
        <source>不合格样本数：%1</source>
        <translation>Number of unqualified samples: %1</translation>
    </message>
    <message>
        <source>合格率：%1%</source>
        <translation>Pass rate: %1%</translation>
    </message>
    <message>
        <source>曲线图片保存失败打开失败！</source>
        <translation>Curve picture save failure open failure!</translation>
    </message>
    <message>
        <source>报告文件写入失败！</source>
        <translation>Failed to write the report files!</translation>
    </message>
    <message>
        <source>获取需要导出的数据列失败</source>
        <translation>Failed to get the data column to be exported</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Average</translation>
    </message>
    <message>
        <source>打印模板打开失败！</source>
        <translation>Failed to Open Template File!</translation>
    </message>
    <message>
        <source>保存PDF失败！</source>
        <translation>Failed to save PDF!</translation>
    </message>
    <message>
        <source>保存PDF文件</source>
        <translation>Save PDF File</translation>
    </message>
    <message>
        <source>保存成功！</source>
        <translation>Saved.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在生成报告……</source>
        <translation>Preparing the report...</translation>
    </message>
    <message>
        <source>正在生成报告：第 %1 页，共 %2 页</source>
        <translation>Preparing the report: page %1 of %2</translation>
    </message>
    <message>
        <source>正在转换PDF：第 %1 部分，共 %2 部分</source>
        <translation>Converting to PDF: part %1 of %2</translation>
    </message>
    <message>
        <source>正在转换PDF……</source>
        <translation>Converting to PDF...</translation>
    </message>
    <message>
        <source>正在加页眉页脚：第 %1 页，共 %2 页</source>
        <translation>Adding header and footer: page %1 of %2</translation>
    </message>
    <message>
        <source>正在写入PDF文件……</source>
        <translation>Writing the PDF file...</translation>
    </message>
    <message>
        <source>生成报告已取消</source>
        <translation>Report cancelled</translation>
    </message>
    <message>
        <source>保存PDF的文件夹不存在：%1</source>
        <translation>The folder to save the PDF in does not exist: %1</translation>
    </message>
    <message>
        <source>无法在这个文件夹中写入文件，PDF不能保存到：%1</source>
        <translation>Nothing can be written in this folder; the PDF cannot be saved as: %1</translation>
    </message>
    <message>
        <source>已有同名的文件夹，PDF不能保存为：%1</source>
        <translation>A folder of that name exists; the PDF cannot be saved as: %1</translation>
    </message>
    <message>
        <source>文件是只读的，不能覆盖：%1</source>
        <translation>The file is read-only and cannot be replaced: %1</translation>
    </message>
</context>
<context>
    <name>WidgetQrcode</name>
    <message>
        <source>二维码</source>
        <translation>Qr Code</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;同一局域网的手机扫描二维码&lt;br/&gt;或者浏览器地址栏输入：&lt;a href=&quot;http://127.0.0.1:3000&quot;&gt;http://127.0.0.1:3000&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The phone on the same LAN scans the qr code&lt;br/&gt;Or in the browser address bar input:&lt;a href=&quot;http://127.0.0.1:3000&quot;&gt;http://127.0.0.1:3000&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>WidgetSearchDevice</name>
    <message>
        <source>搜索设备</source>
        <translation>Search Device</translation>
    </message>
    <message>
        <source>串口：</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>设备类型：</source>
        <translation>Device type:</translation>
    </message>
    <message>
        <source>检测</source>
        <translation>detection</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>没有找到串口</source>
        <translation>No serial port found</translation>
    </message>
    <message>
        <source>没有找到选择的串口名称</source>
        <translation>The selected serial port name was not found</translation>
    </message>
    <message>
        <source>没有找到选择的设备类型</source>
        <translation>The selected device type was not found</translation>
    </message>
    <message>
        <source>请先停止测试</source>
        <translation>Please stop the test first</translation>
    </message>
    <message>
        <source>没有发现串口</source>
        <translation>can&apos;t find available serial ports</translation>
    </message>
    <message>
        <source>请选择设备类型</source>
        <translation>Please select the device type</translation>
    </message>
    <message>
        <source>没有检测到设备</source>
        <translation>No device was detected</translation>
    </message>
</context>
<context>
    <name>WidgetStartTest</name>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>常规测试</source>
        <translation>Normal test</translation>
    </message>
    <message>
        <source>触发测试</source>
        <translation>Trigger test</translation>
    </message>
    <message>
        <source>电流和测试</source>
        <translation>Current Integration Test</translation>
    </message>
    <message>
        <source>采样时间(秒)：</source>
        <translation>Sampling time (second) :</translation>
    </message>
    <message>
        <source>定时时间：</source>
        <translation>Timer:</translation>
    </message>
    <message>
        <source>yy天 HH:mm:ss</source>
        <translation>yy &apos;d&apos; HH:mm:ss</translation>
    </message>
    <message>
        <source>持续时间(秒)：</source>
        <translation>Duration (second) :</translation>
    </message>
    <message>
        <source>触发电流：</source>
        <translation>Trigger current:</translation>
    </message>
    <message>
        <source>统计电量</source>
        <translation>Electric Energy</translation>
    </message>
    <message>
        <source>新建文件并开始新的测试</source>
        <translation>Create a new file and start a new test</translation>
    </message>
    <message>
        <source>新建并开始</source>
        <translation>New and start</translation>
    </message>
    <message>
        <source>清空当前显示的数据，并开始新的测试</source>
        <translation>Clear the data currently displayed and start the new test</translation>
    </message>
    <message>
        <source>清空并开始</source>
        <translation>Clear and start</translation>
    </message>
    <message>
        <source>开始新的测试</source>
        <translation>Start a new test</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>不清空数据并继续测试</source>
        <translation>Do not clear the data and continue testing</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue Test</translation>
    </message>
    <message>
        <source>取消操作</source>
        <translation>Cancel the operation</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>触发</source>
        <translation>trigger</translation>
    </message>
</context>
<context>
    <name>WidgetUnit</name>
    <message>
        <source>单位和精度</source>
        <translation>Unit and precision</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>小数位数</source>
        <translation>Decimal digits</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>功率因数</source>
        <translation>Power factor</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>有效电量</source>
        <translation>Active energy</translation>
    </message>
    <message>
        <source>理论电量</source>
        <translation>Apparent energy</translation>
    </message>
    <message>
        <source>无功电量</source>
        <translation>Reactive energy</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
</context>
</TS>
