<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AccessibleTexts</name>
    <message>
        <source>列表页地址</source>
        <translation>List page address</translation>
    </message>
    <message>
        <source>曲库列表页的网址；按回车或“搜索”列出其中的曲目</source>
        <translation>The address of a catalogue list page; press Enter or &quot;Search&quot; to list its tracks</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>读取列表页，列出其中的曲目</source>
        <translation>Reads the list page and lists its tracks</translation>
    </message>
    <message>
        <source>暂停或继续正在进行的搜索和下载</source>
        <translation>Pauses or resumes the search and downloads under way</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止正在进行的搜索和下载；已收到的部分会保留，下次下载时继续</source>
        <translation>Stops the search and downloads under way; what has arrived is kept and continues at the next download</translation>
    </message>
    <message>
        <source>全部下载</source>
        <translation>Download all</translation>
    </message>
    <message>
        <source>下载列表中所有待下载的曲目</source>
        <translation>Downloads every track of the list still to download</translation>
    </message>
    <message>
        <source>曲目列表</source>
        <translation>Track list</translation>
    </message>
    <message>
        <source>搜索到的曲目，及其试听地址和下载状态；回车播放已下载的曲目，菜单键打开更多操作</source>
        <translation>The tracks found, with their MP3 addresses and download status; Enter plays a downloaded track, the menu key opens more actions</translation>
    </message>
    <message>
        <source>程序的版本</source>
        <translation>The program&apos;s version</translation>
    </message>
    <message>
        <source>版本 </source>
        <translation>Version </translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>这个文件夹正被另一个 Vellumix（窗口或 sync）使用，下载文件夹没有更改。</source>
        <translation>This folder is in use by another Vellumix (a window or sync); the download folder was not changed.</translation>
    </message>
    <message>
        <source>无法锁定下载文件夹：同时运行的 sync 可能写入同一文件夹</source>
        <translation>Cannot lock the download folder: a sync running at the same time may write to the same folder</translation>
    </message>
</context>
<context>
    <name>CollectionWords</name>
    <message>
        <source>已下载过</source>
        <translation>downloaded before</translation>
    </message>
    <message>
        <source>新曲目</source>
        <translation>New track</translation>
    </message>
    <message>
        <source>已下载过：%1，%2</source>
        <translation>Downloaded before: %1, %2</translation>
    </message>
    <message>
        <source>找到 %1 首，其中 %2 首是新的</source>
        <translation>Found %1 tracks, %2 of them new</translation>
    </message>
    <message>
        <source>全部下载完成：%1 首新下载，%2 首已是最新，%3 首失败</source>
        <translation>Download all finished: %1 newly downloaded, %2 up to date, %3 failed</translation>
    </message>
    <message>
        <source>，%1 首已下载过</source>
        <translation>, %1 downloaded before</translation>
    </message>
    <message>
        <source>曲目库文件已损坏，已另存为 %1，并新建了一个</source>
        <translation>The collection file was damaged; it was put aside as %1 and a new one made</translation>
    </message>
    <message>
        <source>曲目库由更新的版本写成，本次不记录曲目</source>
        <translation>The collection was written by a newer version; tracks are not recorded this time</translation>
    </message>
    <message>
        <source>无法打开曲目库，本次不记录曲目</source>
        <translation>Cannot open the collection; tracks are not recorded this time</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>用 vellumix --help 查看用法。</source>
        <translation>See vellumix --help for usage.</translation>
    </message>
    <message>
        <source>显示此帮助并退出。</source>
        <translation>Show this help and exit.</translation>
    </message>
    <message>
        <source>显示版本号并退出。</source>
        <translation>Show the version and exit.</translation>
    </message>
    <message>
        <source>下载到此文件夹（不存在时创建）。</source>
        <translation>Download into this folder (made when missing).</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>FOLDER</translation>
    </message>
    <message>
        <source>同时下载的曲目数，1 到 8。</source>
        <translation>Tracks downloaded at once, 1 to 8.</translation>
    </message>
    <message>
        <source>同时解析的曲目页数，1 到 8。</source>
        <translation>Track pages resolved at once, 1 to 8.</translation>
    </message>
    <message>
        <source>每个文件的连接数，1 到 8。</source>
        <translation>Connections per file, 1 to 8.</translation>
    </message>
    <message>
        <source>所有下载合计的限速，单位 KB/s；0 为不限。</source>
        <translation>Speed limit for all downloads together, in KB/s; 0 for none.</translation>
    </message>
    <message>
        <source>代理：none（不用代理）、system（环境变量 http_proxy 等）或地址 http://、socks5h://、socks5://主机:端口。命令行上的密码读取后即从进程参数中抹去，但在此之前同一台机器上的其他用户仍可能看到：带密码的代理最好写在设置文件或环境变量里。</source>
        <translation>Proxy: none (no proxy), system (the http_proxy environment variables and the like) or an address http://, socks5h://, socks5://host:port. A password on the command line is wiped from the process arguments once read, but other users of the same machine may still see it before then: a proxy with a password is better written in the settings file or an environment variable.</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>ADDRESS</translation>
    </message>
    <message>
        <source>读取列表页分页链接到的全部页面（同一网站，最多 200 页）。</source>
        <translation>Read every page the list page&apos;s pager links to (same site, at most 200 pages).</translation>
    </message>
    <message>
        <source>本次只读取列表页本身，即使设置文件选了读取全部分页。</source>
        <translation>Read only the list page itself this time, even if the settings file chose all pages.</translation>
    </message>
    <message>
        <source>跳过以前下载过的曲目（任何文件夹、任何文件名）。</source>
        <translation>Skip tracks downloaded before (in any folder, under any file name).</translation>
    </message>
    <message>
        <source>本次不跳过以前下载过的曲目，即使设置文件选了跳过。</source>
        <translation>Do not skip tracks downloaded before this time, even if the settings file chose to skip them.</translation>
    </message>
    <message>
        <source>只下载从未下载过、且在此列表第一次使用 --new-only 之后才出现的曲目；今晚失败的新曲目明天会再试。</source>
        <translation>Download only tracks never downloaded that appeared after this list&apos;s first --new-only run; a new track that fails tonight is tried again tomorrow.</translation>
    </message>
    <message>
        <source>下载后在文件夹中保存此列表的播放列表（以列表页标题命名的 .m3u8，按列表顺序，只列文件夹中有的曲目）。</source>
        <translation>After downloading, save this list&apos;s playlist in the folder (an .m3u8 named after the list page&apos;s title, in list order, listing only the tracks in the folder).</translation>
    </message>
    <message>
        <source>媒体服务器的地址（以“/”结尾的 http 或 https 地址）。不给出时用设置文件的 [site] media_base；再没有时，主机名为 www.D 的网站用 http://media.D:8588/。</source>
        <translation>The media server&apos;s address (an http or https address ending in &quot;/&quot;). Without it, the settings file&apos;s [site] media_base; without that, a site named www.D uses http://media.D:8588/.</translation>
    </message>
    <message>
        <source>把以 GBK 编码写成的标签改为 Unicode（只改本次下载的曲目）。</source>
        <translation>Make tags written in GBK Unicode (only for the tracks downloaded in this run).</translation>
    </message>
    <message>
        <source>本次显示的语言：zh（中文）、en（英文）或 system（按 LANGUAGE、LC_ALL、LC_MESSAGES、LANG 的第一种语言）；不给出时用设置文件的 [general] language，再没有时为中文。--json 的输出不翻译。</source>
        <translation>The language shown in this run: zh (Chinese), en (English) or system (the first language of LANGUAGE, LC_ALL, LC_MESSAGES, LANG); without it, the settings file&apos;s [general] language, else Chinese. --json output is never translated.</translation>
    </message>
    <message>
        <source>以 JSON 输出，每个事件一行。</source>
        <translation>Write JSON, one event a line.</translation>
    </message>
    <message>
        <source>只报告失败。</source>
        <translation>Report failures only.</translation>
    </message>
    <message>
        <source>未知的选项：</source>
        <translation>Unknown option: </translation>
    </message>
    <message>
        <source>--language 须为 zh、en 或 system：</source>
        <translation>--language must be zh, en or system: </translation>
    </message>
    <message>
        <source>缺少要做的事：sync、list 或 import。</source>
        <translation>Missing what to do: sync, list or import.</translation>
    </message>
    <message>
        <source>import 需要至少一个文件夹。</source>
        <translation>import needs at least one folder.</translation>
    </message>
    <message>
        <source>文件夹不能为空。</source>
        <translation>A folder cannot be empty.</translation>
    </message>
    <message>
        <source>未知的命令：</source>
        <translation>Unknown command: </translation>
    </message>
    <message>
        <source>多余的参数：</source>
        <translation>Extra argument: </translation>
    </message>
    <message>
        <source>列表地址须是以 http:// 或 https:// 开头的完整网址，例如 http://www.example.com/DJlist/index.htm；收到的是：</source>
        <translation>The list address must be a whole address starting with http:// or https://, such as http://www.example.com/DJlist/index.htm; given: </translation>
    </message>
    <message>
        <source> 须为 1 到 8 的整数：</source>
        <translation> must be a whole number from 1 to 8: </translation>
    </message>
    <message>
        <source>--limit 须为 0 到 10000000 的整数：</source>
        <translation>--limit must be a whole number from 0 to 10000000: </translation>
    </message>
    <message>
        <source>--proxy 须为 none、system 或 http://、socks5h://、socks5:// 开头的代理地址。</source>
        <translation>--proxy must be none, system or a proxy address starting with http://, socks5h:// or socks5://.</translation>
    </message>
    <message>
        <source>--media-base 须为以“/”结尾的 http 或 https 地址，如 http://media.example.com:8588/</source>
        <translation>--media-base must be an http or https address ending in &quot;/&quot;, such as http://media.example.com:8588/</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>--folder 不能为空。</source>
        <translation>--folder cannot be empty.</translation>
    </message>
    <message>
        <source> 和 --</source>
        <translation> and --</translation>
    </message>
    <message>
        <source> 不能同时使用。</source>
        <translation> cannot be used together.</translation>
    </message>
    <message>
        <source>用法：vellumix [选项] sync|list|import [列表地址 | 文件夹…]</source>
        <translation>Usage: vellumix [OPTIONS] sync|list|import [LIST-ADDRESS | FOLDER...]</translation>
    </message>
    <message>
        <source>不带参数时打开窗口。</source>
        <translation>Without arguments it opens the window.</translation>
    </message>
    <message>
        <source>命令：</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>读取列表页，解析曲目，下载所有待下载的曲目，然后退出。</source>
        <translation>Read the list page, resolve its tracks, download every track due, then exit.</translation>
    </message>
    <message>
        <source>列出列表页中的曲目（名称、链接、MP3 地址，以制表符分隔），不下载。</source>
        <translation>List the list page&apos;s tracks (name, link, MP3 address, tab-separated) without downloading.</translation>
    </message>
    <message>
        <source>import 文件夹…</source>
        <translation>import FOLDER...</translation>
    </message>
    <message>
        <source>把文件夹中（不含子文件夹）已有的 .mp3 记入收藏库，视为已下载：先按文件自身记录的来源，否则按文件名（须恰好对应收藏库中的一首曲目）。</source>
        <translation>Record the .mp3 files already in the folders (not their subfolders) in the collection as downloaded: by the origin a file records, else by its file name (which must match exactly one track in the collection).</translation>
    </message>
    <message>
        <source>列表地址</source>
        <translation>LIST-ADDRESS</translation>
    </message>
    <message>
        <source>以 http:// 或 https:// 开头的列表页地址；不给出时为窗口地址栏的起始地址。</source>
        <translation>The list page&apos;s address, starting with http:// or https://; without it, the window&apos;s starting address.</translation>
    </message>
    <message>
        <source>选项：</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>设置文件：</source>
        <translation>Settings file: </translation>
    </message>
    <message>
        <source>（没有主文件夹，不使用）</source>
        <translation>(no home folder, none used)</translation>
    </message>
    <message>
        <source>窗口的选择都存在这里，sync 和 list 也遵循它们：下载文件夹（[download] folder），同时下载、同时解析、每个文件连接数和限速（[network]），代理（[network] proxy），媒体服务器（[site] media_base），读取全部分页（[search] all_pages），跳过已下载过的曲目（[download] skip_collected）。命令行选项只对本次运行有效，并优先于设置文件；--no-all-pages 和 --no-skip-collected 在本次运行中关闭最后两项。</source>
        <translation>The window&apos;s choices are kept here, and sync and list follow them too: the download folder ([download] folder), downloads and resolves at once, connections per file and the speed limit ([network]), the proxy ([network] proxy), the media server ([site] media_base), reading all pages ([search] all_pages), skipping tracks downloaded before ([download] skip_collected). Command-line options hold for this run only and come before the settings file; --no-all-pages and --no-skip-collected turn the last two off for this run.</translation>
    </message>
    <message>
        <source>退出状态：</source>
        <translation>Exit status:</translation>
    </message>
    <message>
        <source>全部成功或未变。</source>
        <translation>All succeeded or unchanged.</translation>
    </message>
    <message>
        <source>有曲目失败，或（list）有曲目没有 MP3 地址。</source>
        <translation>Some track failed, or (list) some track has no MP3 address.</translation>
    </message>
    <message>
        <source>用法错误，或下载文件夹无法使用或锁定。</source>
        <translation>Usage error, or the download folder cannot be used or locked.</translation>
    </message>
    <message>
        <source>列表页无法读取或没有曲目。</source>
        <translation>The list page cannot be read or has no tracks.</translation>
    </message>
    <message>
        <source>文件夹正被窗口或另一个 sync 使用。</source>
        <translation>The folder is in use by the window or another sync.</translation>
    </message>
    <message>
        <source>被 SIGINT 中断。</source>
        <translation>Stopped by SIGINT.</translation>
    </message>
    <message>
        <source>标准输出已关闭（如 | head）。</source>
        <translation>Standard output closed (as with | head).</translation>
    </message>
    <message>
        <source>被 SIGTERM 中断。</source>
        <translation>Stopped by SIGTERM.</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>LANG</translation>
    </message>
</context>
<context>
    <name>DesktopNotices</name>
    <message>
        <source>打开下载文件夹</source>
        <translation>Open download folder</translation>
    </message>
</context>
<context>
    <name>DownloadStatus</name>
    <message>
        <source>无法连接到服务器</source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>无法写入文件</source>
        <translation>Cannot write the file</translation>
    </message>
    <message>
        <source>下载的不是音频文件</source>
        <translation>What was downloaded is not an audio file</translation>
    </message>
    <message>
        <source>（已重试 </source>
        <translation> (tried again </translation>
    </message>
    <message>
        <source> 次）</source>
        <translation> times)</translation>
    </message>
    <message>
        <source>试听地址无效</source>
        <translation>The MP3 address is not valid</translation>
    </message>
    <message>
        <source>连接被服务器中断</source>
        <translation>The server broke the connection</translation>
    </message>
    <message>
        <source>传输中断：收到 </source>
        <translation>Transfer cut off: received </translation>
    </message>
    <message>
        <source>，共 </source>
        <translation> of </translation>
    </message>
    <message>
        <source>连接超时：服务器长时间没有发送数据</source>
        <translation>Timed out: the server sent no data for a long time</translation>
    </message>
    <message>
        <source>速度过慢：一分钟内每秒不足 1 KB</source>
        <translation>Too slow: under 1 KB a second for a minute</translation>
    </message>
    <message>
        <source>服务器拒绝：HTTP </source>
        <translation>Refused by the server: HTTP </translation>
    </message>
    <message>
        <source>文件过大：超过 4 GB</source>
        <translation>File too large: over 4 GB</translation>
    </message>
    <message>
        <source>磁盘空间不足：须保留 100 MB</source>
        <translation>Not enough disk space: 100 MB must stay free</translation>
    </message>
    <message>
        <source>同名文件正在由另一个下载写入</source>
        <translation>A file of the same name is being written by another download</translation>
    </message>
    <message>
        <source>服务器返回空文件，已保留原有文件</source>
        <translation>The server returned an empty file; the file there was kept</translation>
    </message>
    <message>
        <source>保存时文件被替换</source>
        <translation>The file was replaced while being saved</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>已是最新，未重新下载</source>
        <translation>Up to date, not downloaded again</translation>
    </message>
    <message>
        <source>标签未修改：无法读取文件的标签或音频</source>
        <translation>Tags not changed: the file&apos;s tags or audio cannot be read</translation>
    </message>
    <message>
        <source>标签未修改：标签文字不是 GBK 编码</source>
        <translation>Tags not changed: the tag text is not GBK</translation>
    </message>
    <message>
        <source>标签未修改</source>
        <translation>Tags not changed</translation>
    </message>
    <message>
        <source>曲名无法用作文件名</source>
        <translation>The track name cannot be used as a file name</translation>
    </message>
    <message>
        <source>没有试听地址</source>
        <translation>No MP3 address</translation>
    </message>
    <message>
        <source>下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>未给出</source>
        <translation>not given</translation>
    </message>
    <message>
        <source>（Content-Type：</source>
        <translation> (Content-Type: </translation>
    </message>
    <message>
        <source>；开头：</source>
        <translation>; begins: </translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>服务器返回了不完整的内容</source>
        <translation>The server returned incomplete content</translation>
    </message>
    <message>
        <source>服务器返回了网页而不是 MP3 文件</source>
        <translation>The server returned a web page instead of an MP3 file</translation>
    </message>
</context>
<context>
    <name>FailurePhrases</name>
    <message>
        <source>目标是一个文件夹</source>
        <translation>The target is a folder</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>权限不足</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>找不到文件夹</source>
        <translation>Folder not found</translation>
    </message>
    <message>
        <source>文件已被占用</source>
        <translation>The file is in use</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>Disk read or write error</translation>
    </message>
    <message>
        <source>打开的文件太多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>The file is too large</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>文件操作失败（错误 </source>
        <translation>File operation failed (error </translation>
    </message>
    <message>
        <source>连接被拒绝</source>
        <translation>Connection refused</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>Connection timed out</translation>
    </message>
    <message>
        <source>找不到服务器</source>
        <translation>Server not found</translation>
    </message>
    <message>
        <source>安全连接失败</source>
        <translation>Secure connection failed</translation>
    </message>
    <message>
        <source>代理服务器拒绝连接</source>
        <translation>The proxy refused the connection</translation>
    </message>
    <message>
        <source>找不到代理服务器</source>
        <translation>Proxy not found</translation>
    </message>
    <message>
        <source>代理服务器要求身份验证</source>
        <translation>The proxy asks for credentials</translation>
    </message>
    <message>
        <source>代理服务器拒绝了请求</source>
        <translation>The proxy rejected the request</translation>
    </message>
    <message>
        <source>连接被服务器中断</source>
        <translation>The server broke the connection</translation>
    </message>
    <message>
        <source>服务器没有返回数据</source>
        <translation>The server returned no data</translation>
    </message>
    <message>
        <source>服务器的回应无法识别</source>
        <translation>The server&apos;s reply cannot be understood</translation>
    </message>
    <message>
        <source>转向次数过多</source>
        <translation>Too many redirects</translation>
    </message>
    <message>
        <source>转向的地址无法使用</source>
        <translation>The redirect address cannot be used</translation>
    </message>
    <message>
        <source>传输出错（错误 </source>
        <translation>Transfer error (error </translation>
    </message>
</context>
<context>
    <name>FolderText</name>
    <message>
        <source>更改下载文件夹…（当前：%1）</source>
        <translation>Change download folder... (now: %1)</translation>
    </message>
    <message>
        <source>下载到：</source>
        <translation>Download to: </translation>
    </message>
</context>
<context>
    <name>ImportWords</name>
    <message>
        <source>导入 %1 首：按来源 %2，按文件名 %3，未识别 %4</source>
        <translation>Imported %1 tracks: %2 by origin, %3 by file name, %4 not recognised</translation>
    </message>
    <message>
        <source>无法读取文件夹 %1：%2</source>
        <translation>Cannot read the folder %1: %2</translation>
    </message>
    <message>
        <source>收藏库无法使用，未导入任何曲目。</source>
        <translation>The collection cannot be used; no track was imported.</translation>
    </message>
</context>
<context>
    <name>ListHint</name>
    <message>
        <source>按「搜索」列出曲目</source>
        <translation>Press &quot;Search&quot; to list the tracks</translation>
    </message>
    <message>
        <source>正在读取列表页…</source>
        <translation>Reading the list page...</translation>
    </message>
    <message>
        <source>正在读取列表页 </source>
        <translation>Reading list page </translation>
    </message>
    <message>
        <source>…</source>
        <translation>...</translation>
    </message>
    <message>
        <source>列表页地址无效</source>
        <translation>The list page address is not valid</translation>
    </message>
    <message>
        <source>无法连接 </source>
        <translation>Cannot connect to </translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>服务器没有响应</source>
        <translation>The server did not respond</translation>
    </message>
    <message>
        <source>读取列表页失败</source>
        <translation>Reading the list page failed</translation>
    </message>
    <message>
        <source>列表页返回 HTTP </source>
        <translation>The list page returned HTTP </translation>
    </message>
    <message>
        <source>列表页里没有找到曲目</source>
        <translation>No tracks found on the list page</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>全部下载</source>
        <translation>Download all</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>更改下载文件夹</source>
        <translation>Change download folder</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>OpenWithDesktop</name>
    <message>
        <source>无法打开：找不到文件</source>
        <translation>Cannot open: file not found</translation>
    </message>
    <message>
        <source>无法打开：没有可用的程序</source>
        <translation>Cannot open: no program for it</translation>
    </message>
</context>
<context>
    <name>PauseCaption</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>PlaylistWords</name>
    <message>
        <source>已保存播放列表：%1</source>
        <translation>Playlist saved: %1</translation>
    </message>
    <message>
        <source>没有保存播放列表：%1 已被不是你的普通文件的东西占用（如文件夹或管道），保持原样。</source>
        <translation>Playlist not saved: %1 is taken by something that is not a regular file of yours (such as a folder or a pipe), and was left as it is.</translation>
    </message>
    <message>
        <source>没有保存播放列表：%1：%2</source>
        <translation>Playlist not saved: %1: %2</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>代理</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>不使用代理</source>
        <translation>No proxy</translation>
    </message>
    <message>
        <source>使用环境变量中的代理（http_proxy、https_proxy、no_proxy）</source>
        <translation>The proxy of the environment variables (http_proxy, https_proxy, no_proxy)</translation>
    </message>
    <message>
        <source>使用以下代理：</source>
        <translation>This proxy:</translation>
    </message>
    <message>
        <source>密码（已保存；留空则不变）</source>
        <translation>Password (saved; leave empty to keep it)</translation>
    </message>
    <message>
        <source>密码（如需要）</source>
        <translation>Password (if needed)</translation>
    </message>
    <message>
        <source>保存的密码只用于原来的代理：更改主机或端口后须重新输入密码。</source>
        <translation>The saved password is for the original proxy only: after changing the host or port, enter the password again.</translation>
    </message>
    <message>
        <source>代理地址须为 http://、socks5h:// 或 socks5:// 开头，带端口，例如 http://host:3128</source>
        <translation>The proxy address must start with http://, socks5h:// or socks5:// and carry a port, such as http://host:3128</translation>
    </message>
    <message>
        <source>有密码时须在地址中写上用户名，例如 http://用户名@host:3128</source>
        <translation>With a password, the address must name the user, such as http://user@host:3128</translation>
    </message>
    <message>
        <source>代理的主机或端口已更改：请重新输入密码，或去掉地址中的用户名。</source>
        <translation>The proxy&apos;s host or port changed: enter the password again, or remove the user name from the address.</translation>
    </message>
</context>
<context>
    <name>RunOutput</name>
    <message>
        <source>完成 %1，未变 %2，失败 %3</source>
        <translation>done %1, unchanged %2, failed %3</translation>
    </message>
    <message>
        <source>，剩余 %1</source>
        <translation>, left %1</translation>
    </message>
    <message>
        <source>仅新曲目 %1，已下载过 %2</source>
        <translation>new only %1, downloaded before %2</translation>
    </message>
    <message>
        <source>仅新曲目</source>
        <translation>new only</translation>
    </message>
    <message>
        <source>已下载过</source>
        <translation>downloaded before</translation>
    </message>
    <message>
        <source>，跳过 %1（%2）</source>
        <translation>, skipped %1 (%2)</translation>
    </message>
    <message>
        <source>已中断：</source>
        <translation>Interrupted: </translation>
    </message>
    <message>
        <source>全部结束：</source>
        <translation>All finished: </translation>
    </message>
    <message>
        <source>列表 %1：%2 首</source>
        <translation>List %1: %2 tracks</translation>
    </message>
    <message>
        <source>没有地址  %1：%2</source>
        <translation>No address  %1: %2</translation>
    </message>
    <message>
        <source>下载成功  </source>
        <translation>Downloaded  </translation>
    </message>
    <message>
        <source>已是最新  </source>
        <translation>Up to date  </translation>
    </message>
    <message>
        <source>已下载过  </source>
        <translation>Saved before  </translation>
    </message>
    <message>
        <source>下载失败  %1：%2</source>
        <translation>Failed  %1: %2</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>，还需 %1</source>
        <translation>, %1 to go</translation>
    </message>
</context>
<context>
    <name>RunTitle</name>
    <message>
        <source>Vellumix - 320kb音质下载软件永久免费 如失效联系作者！</source>
        <translation>Vellumix - 320kb quality downloads, free forever. If it stops working, contact the author!</translation>
    </message>
    <message>
        <source>已暂停 </source>
        <translation>Paused </translation>
    </message>
    <message>
        <source>剩余 </source>
        <translation>left </translation>
    </message>
</context>
<context>
    <name>SearchQuestion</name>
    <message>
        <source>正在下载。重新搜索会停止下载，已收到的部分会保留，下次下载时继续。</source>
        <translation>Downloading. Searching again stops the downloads; what has arrived is kept and continues at the next download.</translation>
    </message>
    <message>
        <source>停止并搜索</source>
        <translation>Stop and search</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SettingsWords</name>
    <message>
        <source>设置文件含有密码，已改为仅本人可读：</source>
        <translation>The settings file holds a password; it was made readable by its owner alone: </translation>
    </message>
</context>
<context>
    <name>SiteDialog</name>
    <message>
        <source>站点</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>媒体服务器：</source>
        <translation>Media server:</translation>
    </message>
    <message>
        <source>曲目的 MP3 从这里下载。留空时：内置网站用它自己的媒体服务器，主机名为 www.D 的网站用 http://media.D:8588/，其他网站须在此设置。</source>
        <translation>The tracks&apos; MP3 files are downloaded from here. When empty: the built-in site uses its own media server, a site named www.D uses http://media.D:8588/, and any other site must set it here.</translation>
    </message>
    <message>
        <source>媒体服务器地址须为以“/”结尾的 http 或 https 地址，例如 http://media.example.com:8588/</source>
        <translation>The media server address must be an http or https address ending in &quot;/&quot;, such as http://media.example.com:8588/</translation>
    </message>
</context>
<context>
    <name>SkinLoader</name>
    <message>
        <source>找不到动态链接库 %1，无法定位程序输入点 %2。</source>
        <translation>The library %1 was not found; the entry point %2 cannot be located.</translation>
    </message>
    <message>
        <source>无法定位程序输入点 %1 于动态链接库 %2 上。</source>
        <translation>The entry point %1 cannot be located in the library %2.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>SyncRun</name>
    <message>
        <source>设置文件 %1 中的 [site] media_base 无效（须为以“/”结尾的 http 或 https 地址）：%2</source>
        <translation>The [site] media_base in the settings file %1 is not valid (it must be an http or https address ending in &quot;/&quot;): %2</translation>
    </message>
    <message>
        <source>设置文件中的 [site] media_base 无效（须为以“/”结尾的 http 或 https 地址）：%1</source>
        <translation>The [site] media_base in the settings file is not valid (it must be an http or https address ending in &quot;/&quot;): %1</translation>
    </message>
    <message>
        <source>无法创建或写入下载文件夹：</source>
        <translation>Cannot make or write the download folder: </translation>
    </message>
    <message>
        <source>下载文件夹正被另一个 Vellumix 窗口或 sync 使用：</source>
        <translation>The download folder is in use by another Vellumix window or sync: </translation>
    </message>
    <message>
        <source>无法锁定下载文件夹，没有下载：</source>
        <translation>Cannot lock the download folder, nothing downloaded: </translation>
    </message>
    <message>
        <source>（找不到用户的数据文件夹）</source>
        <translation> (the user&apos;s data folder cannot be found)</translation>
    </message>
    <message>
        <source>（锁文件夹 %1 不可用）</source>
        <translation> (the lock folder %1 cannot be used)</translation>
    </message>
    <message>
        <source>第一次对此列表使用 --new-only：已记下列表现有的 %1 首曲目，本次不下载它们；以后的运行只下载新出现的曲目。</source>
        <translation>First --new-only run for this list: noted the list&apos;s %1 present tracks, which this run does not download; later runs download only tracks that appear after now.</translation>
    </message>
    <message>
        <source>曲目库不可用，无法分辨新曲目：下载全部曲目。</source>
        <translation>The track collection is not available, so new tracks cannot be told apart: downloading every track.</translation>
    </message>
</context>
<context>
    <name>TrackListMenu</name>
    <message>
        <source>下载选中的曲目</source>
        <translation>Download selected tracks</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open containing folder</translation>
    </message>
    <message>
        <source>限速</source>
        <translation>Speed limit</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>No limit</translation>
    </message>
    <message>
        <source>语言（下次启动时生效）</source>
        <translation>Language (from the next start)</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>同时下载</source>
        <translation>Downloads at once</translation>
    </message>
    <message>
        <source>同时解析</source>
        <translation>Resolves at once</translation>
    </message>
    <message>
        <source>每个文件连接数</source>
        <translation>Connections per file</translation>
    </message>
    <message>
        <source>读取全部分页</source>
        <translation>Read all pages</translation>
    </message>
    <message>
        <source>代理…</source>
        <translation>Proxy...</translation>
    </message>
    <message>
        <source>站点…</source>
        <translation>Site...</translation>
    </message>
    <message>
        <source>跳过已下载过的曲目</source>
        <translation>Skip tracks downloaded before</translation>
    </message>
    <message>
        <source>保存播放列表</source>
        <translation>Save playlist</translation>
    </message>
    <message>
        <source>修正标签编码</source>
        <translation>Fix tag encoding</translation>
    </message>
    <message>
        <source>打开下载文件夹</source>
        <translation>Open download folder</translation>
    </message>
    <message>
        <source>从文件夹导入…</source>
        <translation>Import from folder...</translation>
    </message>
    <message>
        <source>复制试听地址</source>
        <translation>Copy MP3 addresses</translation>
    </message>
</context>
<context>
    <name>TrackListModel</name>
    <message>
        <source>舞曲名称</source>
        <translation>Track name</translation>
    </message>
    <message>
        <source>试听地址</source>
        <translation>MP3 address</translation>
    </message>
    <message>
        <source>下载状态</source>
        <translation>Download status</translation>
    </message>
</context>
<context>
    <name>TrackPageFailure</name>
    <message>
        <source>服务器没有响应</source>
        <translation>The server did not respond</translation>
    </message>
    <message>
        <source>读取中断</source>
        <translation>Reading was cut off</translation>
    </message>
    <message>
        <source>地址无效</source>
        <translation>The address is not valid</translation>
    </message>
    <message>
        <source>请求没有发出</source>
        <translation>The request was not sent</translation>
    </message>
    <message>
        <source>曲目页链接指向其他网站，没有读取</source>
        <translation>The track page link points to another site; not read</translation>
    </message>
    <message>
        <source>未设置媒体服务器：请用 --media-base 或“站点…”设置</source>
        <translation>No media server set: set one with --media-base or &quot;Site...&quot;</translation>
    </message>
    <message>
        <source>无法读取曲目页 </source>
        <translation>Cannot read the track page </translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>页面不存在（HTTP </source>
        <translation>Page not found (HTTP </translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>返回 HTTP </source>
        <translation>Returned HTTP </translation>
    </message>
</context>
<context>
    <name>TrackStatus</name>
    <message>
        <source>准备下载</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>下载成功</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
</context>
<context>
    <name>TransferText</name>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>下次下载从 %1 继续</source>
        <translation>Next download resumes from %1</translation>
    </message>
</context>
<context>
    <name>VersionCheck</name>
    <message>
        <source>版本已经更新！正在跳转最新地址！</source>
        <translation>A new version is out! Going to the latest address!</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>Information:</translation>
    </message>
</context>
<context>
    <name>WindowFolderWait</name>
    <message>
        <source>下载文件夹 %1 正被 sync 使用。可以先搜索；全部下载会等它结束，也可以在列表的右键菜单中选“更改下载文件夹…”换一个文件夹。</source>
        <translation>The download folder %1 is in use by a sync. You can search now; Download all waits for it to end, or choose &quot;Change download folder...&quot; in the list&apos;s context menu for another folder.</translation>
    </message>
    <message>
        <source>下载文件夹 %1 正被 sync 使用，全部下载会在它结束后自动开始。不想等的话，可以在列表的右键菜单中选“更改下载文件夹…”换一个文件夹，或按“停止”不再等待。</source>
        <translation>The download folder %1 is in use by a sync; Download all starts by itself once it ends. Rather than wait, choose &quot;Change download folder...&quot; in the list&apos;s context menu for another folder, or press &quot;Stop&quot; to stop waiting.</translation>
    </message>
</context>
</TS>
