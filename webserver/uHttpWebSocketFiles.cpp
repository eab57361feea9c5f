#include "uHttpWebSocket.h"
#include "uHttpWebSocketInternal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The HTTP side of the server: requests decoded to files of the web folder,
// confined to it, answered with their head (and Content-Disposition for the
// download folders), small files at once and large ones streamed in chunks
// as the connection drains, in the order the requests came.

namespace uWS {

namespace detail {

std::string CanonicalFolder(const std::string& folder)
{
    char canonical[PATH_MAX];
    if (!realpath(folder.c_str(), canonical))
        return std::string();
    std::string inside = canonical;
    if (inside.back() != '/')
        inside += '/';
    return inside;
}

} // namespace detail

using namespace detail;

namespace {

// A large file goes out in chunks of this size, at most kChunksQueued of them
// waiting in a connection's output; one turn of the loop sends at most
// kChunksPerTurn of them to one connection.
const size_t kChunk = 262144;
const int kChunksQueued = 2;
const int kChunksPerTurn = 4;
// What a request waiting behind a download counts against the output cap
// besides its answer's body.
const size_t kWaitingCost = 512;

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes a URL path; a '%' that does not start an escape stays.
std::string PercentDecode(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]);
            const int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// True when a name of the path (separators '/' and '\') starts with '.':
// ".." leaves the folder, and hidden files (a half-written export's
// temporary file among them) are not the page's to give out.
bool HasDotName(const char* path)
{
    for (const char* name = path;; ++name) {
        if (*name == '.')
            return true;
        name += std::strcspn(name, "/\\");
        if (!*name)
            return false;
    }
}

// The file path below the web folder that a request URL names, or false when
// the URL may not be served: no leading '/', a NUL, or a name that starts
// with '.', all judged after percent-decoding.
bool UrlToRelativePath(std::string url, const std::string& defaultPage, std::string& relative)
{
    url = url.substr(0, url.find_first_of("?#"));
    if (url == "/")
        url += defaultPage;
    url = PercentDecode(url);
    if (url.empty() || url[0] != '/' || url.find('\0') != std::string::npos || HasDotName(url.c_str()))
        return false;
    relative = url;
    return true;
}

enum class FileRead { Ok, NotFound, NoDescriptors };

// A file of the web folder opened for an answer; closed with this object
// unless released.
struct WebFile
{
    int fd = -1;
    struct stat st {};

    WebFile() = default;
    WebFile(const WebFile&) = delete;
    WebFile& operator=(const WebFile&) = delete;
    ~WebFile()
    {
        if (fd >= 0)
            close(fd);
    }
    int Release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// Opens a regular file below the web folder. Links are followed only as far
// as the web folder reaches: the file's canonical path must lie inside the
// folder's, and no name in it below the folder may start with '.'. The file
// is checked to be regular before it is opened, and opened without blocking,
// so a FIFO or a device cannot hold a worker.
// inside: the web folder's canonical path followed by '/', or empty when it
// is to be found now.
FileRead OpenWebFile(const std::string& root, std::string inside, const std::string& relative, WebFile& file)
{
    char canonical[PATH_MAX];
    if (inside.empty() && (inside = CanonicalFolder(root)).empty())
        return FileRead::NotFound;
    const std::string path = root + relative;
    if (!realpath(path.c_str(), canonical) || std::strncmp(canonical, inside.c_str(), inside.size()) != 0
        || HasDotName(canonical + inside.size()))
        return FileRead::NotFound;
    struct stat st {};
    if (stat(canonical, &st) != 0 || !S_ISREG(st.st_mode))
        return FileRead::NotFound;
    file.fd = open(canonical, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file.fd < 0)
        return errno == EMFILE || errno == ENFILE ? FileRead::NoDescriptors : FileRead::NotFound;
    if (fstat(file.fd, &file.st) != 0 || !S_ISREG(file.st.st_mode))
        return FileRead::NotFound;
    return FileRead::Ok;
}

// Reads size bytes from offset on; false when fewer were there.
bool ReadAt(int fd, off_t offset, char* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// The value of a Content-Disposition that offers a file under its own name
// (RFC 6266): the name as UTF-8 in the extended form of RFC 5987, and for
// clients that know only the plain form an ASCII name in which every other
// character stands as '_'.
std::string AttachmentDisposition(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string ascii;
    std::string encoded;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum || (c && std::strchr("!#$&+-.^_`|~", c))) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '%')
            ascii += ch;
        else if (c < 0x80 || c >= 0xC0)   // one '_' per character, not per byte
            ascii += '_';
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

}

const char* uHttpWebSocket::GetContentType(const char* path)
{
    static const char* const kTypes[][2] = {
        {".ico", "image/x-icon"},
        {".gif", "image/gif"},
        {".js", "text/javascript"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".gz", "application/gzip"},
        {".JPG", "image/jpeg"},
        {".html", "text/html"},
        {".css", "text/css"},
        {".txt", "text/plain"},
        {".svg", "image/svg+xml"},
        {".ttf", "application/x-font-ttf"},
        {".otf", "application/font-woff"},
        {".woff", "application/font-woff"},
        {".xml", "application/xml"},
        // The page's downloads and data.
        {".pdf", "application/pdf"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".json", "application/json"},
    };
    if (!path)
        return nullptr;
    const size_t length = std::strlen(path);
    if (length < 5)
        return nullptr;
    for (const auto& t : kTypes) {
        const size_t n = std::strlen(t[0]);
        if (std::memcmp(path + length - n, t[0], n) == 0)
            return t[1];
    }
    return nullptr;
}

std::string uHttpWebSocket::Head(const std::string& relative, size_t length) const
{
    const std::string path = mWebRoot + relative;
    std::string head = "HTTP/1.1 200 OK\r\n";
    if (const char* type = GetContentType(path.c_str())) {
        head += "content-type: ";
        head += type;
        head += "\r\nconnection: keep-alive\r\n";
    }
    for (const std::string& folder : mDownloadFolders) {
        const std::string prefix = "/" + folder + "/";
        if (relative.size() > prefix.size() && relative.compare(0, prefix.size(), prefix) == 0) {
            head += "Content-Disposition: ";
            head += AttachmentDisposition(relative.substr(relative.find_last_of('/') + 1));
            head += "\r\n";
            break;
        }
    }
    // No other site may show the page (or any file of it) inside a frame of
    // its own, where a click meant for that site would drive the program.
    head += "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n";
    head += "Content-Length: ";
    head += std::to_string(length);
    head += "\r\n\r\n";
    return head;
}

void uHttpWebSocket::OnHttpRequest(HttpResponse* res, HttpRequest req, char*, size_t, size_t)
{
    // Every method is asked under a name of this machine's first.
    const HttpMethod method = req.getMethod();
    const bool hostAllowed = HostAllowed(RequestHost(req));
    if (method != METHOD_GET && method != METHOD_HEAD && hostAllowed) {
        res->end();
        return;
    }
    const Header urlHeader = req.getUrl();
    const std::string url = urlHeader.value ? std::string(urlHeader.value, urlHeader.valueLength) : std::string();
    std::string relative;
    Verdict verdict = Verdict::Misdirected;
    if (hostAllowed)
        verdict = UrlToRelativePath(url, mDefaultPage, relative) ? Verdict::Serve : Verdict::NotFound;
    const bool headOnly = method != METHOD_GET;
    HubSlot& slot = *static_cast<HubSlot*>(tWorkerSlot);
    HttpSocket<SERVER>* socket = res->getHttpSocket();
    const auto it = slot.streams.find(socket->getFd());
    if (it == slot.streams.end()) {
        Answer(slot, res, verdict, relative, headOnly);
        return;
    }
    // Behind a download still going out: the answer waits its turn. What the
    // waiting answers will add to the output counts against the cap now.
    Stream& stream = *it->second;
    size_t cost = kWaitingCost;
    WebFile file;
    if (verdict == Verdict::Serve && !headOnly && OpenWebFile(mWebRoot, mCanonicalRoot, relative, file) == FileRead::Ok)
        cost += static_cast<size_t>(file.st.st_size);
    if (PendingWrites::Bytes(socket) + stream.owed + cost > mLimits.pendingWrite) {
        socket->terminate();
        return;
    }
    stream.owed += cost;
    stream.waiting.push_back({res, verdict, relative, headOnly, cost});
}

void uHttpWebSocket::Answer(HubSlot& slot, HttpResponse* res, Verdict verdict, const std::string& relative, bool headOnly)
{
    HttpSocket<SERVER>* socket = res->getHttpSocket();
    WebFile file;
    const FileRead read
        = verdict == Verdict::Serve ? OpenWebFile(mWebRoot, mCanonicalRoot, relative, file) : FileRead::NotFound;
    if (read != FileRead::Ok) {
        static const char kNotFound[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        // Out of descriptors: the file is there, but cannot be opened now.
        static const char kUnavailable[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
        // Asked under a name that is not this machine's: a page of another
        // site that had its name pointed here reads nothing.
        static const char kMisdirected[] = "HTTP/1.1 421 Misdirected Request\r\nContent-Length: 0\r\n\r\n";
        res->hasHead = true;
        if (verdict == Verdict::Misdirected)
            res->end(kMisdirected, sizeof kMisdirected - 1);
        else if (read == FileRead::NoDescriptors)
            res->end(kUnavailable, sizeof kUnavailable - 1);
        else
            res->end(kNotFound, sizeof kNotFound - 1);
        return;
    }
    // A UTF-8 byte-order mark is dropped, except from HTML pages.
    const off_t size = file.st.st_size;
    off_t skip = 0;
    char start[3];
    if (!EndsWith(mWebRoot + relative, ".html") && size >= 4 && ReadAt(file.fd, 0, start, 3)
        && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0)
        skip = 3;
    const size_t length = static_cast<size_t>(size - skip);
    const std::string head = Head(relative, length);
    if (headOnly) {
        res->hasHead = true;
        res->end(head.data(), head.size());
        return;
    }
    // A client that sends requests without reading the answers would make
    // the answers pile up here.
    if (OverCap(socket, head.size() + std::min(length, mLimits.wholeFile))) {
        socket->terminate();
        return;
    }
    if (length <= mLimits.wholeFile) {
        std::string body(length, '\0');
        if (!ReadAt(file.fd, skip, &body[0], length)) {
            socket->terminate();   // shorter than it was a moment ago
            return;
        }
        res->write(head.data(), head.size());
        res->end(body.data(), body.size());
        return;
    }
    std::shared_ptr<Stream>& entry = slot.streams[socket->getFd()];
    if (!entry) {
        entry = std::make_shared<Stream>();
        entry->slot = &slot;
        entry->key = socket->getFd();
        entry->socket = socket;
    }
    const std::shared_ptr<Stream> stream = entry;
    stream->res = res;
    stream->fd = file.Release();
    stream->next = skip;
    stream->end = size;
    stream->size = size;
    stream->mtime = file.st.st_mtim;
    res->write(head.data(), head.size());
    Pump(stream);
}

void uHttpWebSocket::Pump(const std::shared_ptr<Stream>& keep)
{
    Stream& s = *keep;
    if (s.pumping || s.gone)
        return;
    s.pumping = true;
    HubSlot& slot = *s.slot;
    int budget = kChunksPerTurn;
    while (!s.gone && !s.failed) {
        if (!s.res) {
            // Between files: the next request that waited, in its order.
            if (s.waiting.empty())
                break;
            const Stream::Waiting w = std::move(s.waiting.front());
            s.waiting.pop_front();
            s.owed -= w.cost;
            s.pumping = false;   // Answer goes on with a file of its own
            Answer(slot, w.res, w.verdict, w.relative, w.headOnly);
            if (s.gone || s.pumping)
                return;
            s.pumping = true;
            continue;
        }
        if (s.queued >= kChunksQueued)
            break;
        if (budget-- == 0) {
            slot.Schedule(keep);
            break;
        }
        // The file must still be the one whose length went out in the head:
        // a file cut short, grown, rewritten or removed ends the connection.
        struct stat st {};
        const size_t n = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(kChunk), s.end - s.next));
        slot.chunk.resize(kChunk);
        if (fstat(s.fd, &st) != 0 || st.st_size != s.size || st.st_nlink == 0 || st.st_mtim.tv_sec != s.mtime.tv_sec
            || st.st_mtim.tv_nsec != s.mtime.tv_nsec || !ReadAt(s.fd, s.next, slot.chunk.data(), n)) {
            s.failed = true;
            break;
        }
        s.next += static_cast<off_t>(n);
        if (s.next == s.end) {
            HttpResponse* res = s.res;
            s.res = nullptr;
            s.CloseFile();
            res->end(slot.chunk.data(), n);
            continue;
        }
        ++s.queued;
        s.res->write(slot.chunk.data(), n, &uHttpWebSocket::OnChunkWritten, new std::shared_ptr<Stream>(keep));
    }
    s.pumping = false;
    if (s.gone)
        return;
    if (s.failed) {
        s.socket->terminate();
        return;
    }
    if (!s.res && s.waiting.empty()) {
        const auto it = slot.streams.find(s.key);
        if (it != slot.streams.end() && it->second == keep)
            slot.streams.erase(it);
    }
}

void uHttpWebSocket::OnChunkWritten(void* socket, void* data, bool cancelled, void*)
{
    const std::unique_ptr<std::shared_ptr<Stream>> held(static_cast<std::shared_ptr<Stream>*>(data));
    const std::shared_ptr<Stream>& stream = *held;
    --stream->queued;
    if (cancelled) {
        // Null socket: the connection is closing. Otherwise the write
        // failed; the connection ends once the pump is back.
        if (!socket)
            return;
        stream->failed = true;
    }
    // Inside the pump's own write the pump goes on by itself; otherwise the
    // socket is in the middle of writing its output, which must not change
    // under it, so the next chunk follows at the next turn of the loop.
    if (!stream->pumping && !stream->gone)
        stream->slot->Schedule(stream);
}

void uHttpWebSocket::OnPump(Timer* timer)
{
    HubSlot* slot = static_cast<HubSlot*>(timer->getData());
    slot->pumpArmed = false;
    std::vector<std::weak_ptr<Stream>> ready;
    ready.swap(slot->ready);
    for (const std::weak_ptr<Stream>& w : ready) {
        if (const std::shared_ptr<Stream> stream = w.lock()) {
            stream->scheduled = false;
            slot->owner->Pump(stream);
        }
    }
}

} // namespace uWS
