// Starts the local test HTTP server (httpstub.py) on 127.0.0.1, queues its answers and reads its records.
#pragma once

#include "support/testfolders.h"

#include <curl/curl.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace TS50
{
namespace testsupport
{
// One request as the server saw it.
struct THttpStubRequest
{
    std::string method, path, body;
    // For the social network's REST calls: "ok" or "bad" as the server checked the signature.
    std::string signature;
    // Kept as pairs in the order the server listed them, not as a map, so repeated names survive.
    std::vector<std::pair<std::string, std::string>> headers, form;

    // The first header of that name (any case), or "" when absent; *found says which.
    std::string Header(const std::string& name, bool* found = nullptr) const
    {
        for (const auto& [key, value] : headers)
            if (strcasecmp(key.c_str(), name.c_str()) == 0)
            {
                if (found)
                    *found = true;
                return value;
            }
        if (found)
            *found = false;
        return "";
    }
    // Unlike Header, the name must match in case, and an absent field can't be told from an empty
    // one; FormNames shows which were sent.
    std::string Form(const std::string& name) const
    {
        for (const auto& [key, value] : form)
            if (key == name)
                return value;
        return "";
    }
    std::vector<std::string> FormNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : form)
            names.push_back(entry.first);
        return names;
    }
};

// Owns one Python child process. The constructor blocks until the child prints its port; after
// that the queue and config methods and Requests() talk to it by blocking HTTP calls to its
// control paths.
class THttpStub
{
public:
    THttpStub()
    {
        // Set before the fork, so the child inherits them too. They overwrite existing values and
        // stay set after the stub is gone.
        setenv("no_proxy", "127.0.0.1", 1);
        setenv("NO_PROXY", "127.0.0.1", 1);
        int in[2], out[2];
        // An early return leaves m_port at 0, which IsRunning() reports as false.
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child must drop its copy of the write end, or closing m_input in the parent
            // would never give end of file on the child's standard input.
            close(in[1]);
            close(out[0]);
            const std::string script =
                std::string(TS50::testsupport::SourceDir()) + "/tests/support/httpstub.py";
            execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            // Reached only when python3 could not be started. _exit skips the exit handlers and
            // stdio buffers copied from the parent.
            _exit(127);
        }
        close(in[0]);
        // Without this the parent would itself hold a write end, and the read loop below would
        // hang if the child died before printing a line.
        close(out[1]);
        m_input = in[1];
        std::string line;
        char c;
        // Reads up to the newline, so "53124\n" gives port 53124. If the fork or the start failed,
        // the read meets end of file and the empty line gives 0.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        m_port = std::atoi(line.c_str());
    }
    ~THttpStub()
    {
        if (m_input >= 0)
            close(m_input);
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            // Reaps the child so that no zombie remains; this blocks until it has exited.
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would close the same descriptor and signal the same process a second time.
    THttpStub(const THttpStub&) = delete;
    THttpStub& operator=(const THttpStub&) = delete;

    bool IsRunning() const { return m_port > 0; }
    int Port() const { return m_port; }
    std::string Url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    void QueueReply(const std::string& body, int status = 200)
    {
        // Hex keeps "&", "=" and zero bytes in the body from breaking the form: "ok" with status
        // 200 is sent as "kind=reply&status=200&body=6f6b".
        Control("/__queue", "kind=reply&status=" + std::to_string(status) + "&body=" + Hex(body));
    }
    void QueueStall(double seconds) { Control("/__queue", "kind=stall&seconds=" + std::to_string(seconds)); }
    // Promises more bytes than it sends, then closes the connection.
    void QueueCutOff(const std::string& body)
    {
        // A 5-byte body is announced as length 1005, so the client is still waiting for 1000 bytes
        // when the connection closes.
        Control("/__queue",
                "kind=cutoff&body=" + Hex(body) + "&length=" + std::to_string(body.size() + 1000));
    }
    void QueueLarge(size_t size) { Control("/__queue", "kind=large&size=" + std::to_string(size)); }
    void QueueRedirect(const std::string& location)
    {
        Control("/__queue", "kind=redirect&location=" + Hex(location));
    }
    void Clear() { Control("/__clear", ""); }

    // The social network's side: the API key and session secret it checks calls against, and how login ends.
    // The login ends on the success page, the failure page, or ("elsewhere") a page naming the success
    // address only in its query.
    void ConfigureSocial(const std::string& apiKey, const std::string& secret, bool loginSucceeds = true,
                         const std::string& sessionJson = "{}", const std::string& loginEnd = "")
    {
        // A loginEnd that is given wins over loginSucceeds.
        const std::string end = loginEnd.empty() ? (loginSucceeds ? "success" : "failure") : loginEnd;
        Control("/__social", "kind=config&apikey=" + Escape(apiKey) + "&secret=" + Escape(secret) +
                                 "&login=" + end + "&session=" + Escape(sessionJson));
    }
    void QueueSocialReply(const std::string& body) { Control("/__social", "kind=reply&body=" + Hex(body)); }
    void QueueSocialStall(double seconds)
    {
        Control("/__social", "kind=stall&seconds=" + std::to_string(seconds));
    }
    void QueueSocialError(int code) { Control("/__social", "kind=error&code=" + std::to_string(code)); }

    std::vector<THttpStubRequest> Requests()
    {
        std::vector<THttpStubRequest> requests;
        // The answer is plain text, one record a line: a "request" line opens an entry and the
        // lines after it fill that entry in.
        std::istringstream lines(Control("/__requests", "", false));
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            std::string kind, a, b;
            // Splitting at spaces works because the free text is hex. A line with fewer words
            // leaves the rest empty.
            words >> kind >> a >> b;
            if (kind == "request")
            {
                requests.emplace_back();
                requests.back().method = a;
                requests.back().path = Unhex(b);
            }
            else if (requests.empty())
                continue;
            else if (kind == "header")
                requests.back().headers.emplace_back(Unhex(a), Unhex(b));
            else if (kind == "body")
                requests.back().body = Unhex(a);
            else if (kind == "signature")
                requests.back().signature = a;
            else if (kind == "form")
                requests.back().form.emplace_back(Unhex(a), Unhex(b));
        }
        return requests;
    }

    static std::string Hex(const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        // unsigned char keeps bytes from 0x80 up from becoming negative indexes.
        for (unsigned char c : bytes)
        {
            text += digits[c >> 4];
            text += digits[c & 15];
        }
        // Empty text becomes "-", so it still counts as a word when a line is split; Unhex turns
        // it back.
        return text.empty() ? "-" : text;
    }
    static std::string Escape(const std::string& text)
    {
        std::string out;
        // Room for "%", two digits and the terminator. Each byte is escaped, even letters: "a b"
        // becomes "%61%20%62".
        char buffer[4];
        for (unsigned char c : text)
        {
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
        return out;
    }
    static std::string Unhex(const std::string& text)
    {
        std::string bytes;
        if (text == "-")
            return bytes;
        // Takes two digits at a time and drops an odd last one; std::stoi throws on a pair that
        // doesn't start with a hex digit.
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            bytes += char(std::stoi(text.substr(i, 2), nullptr, 16));
        return bytes;
    }

private:
    static size_t Collect(char* data, size_t size, size_t count, void* user)
    {
        static_cast<std::string*>(user)->append(data, size * count);
        // libcurl may deliver a reply in several pieces, and returning any other count would abort
        // the transfer.
        return size * count;
    }
    // Transfer errors are not reported: the caller gets whatever text arrived, possibly none.
    std::string Control(const std::string& path, const std::string& body, bool post = true)
    {
        std::string reply;
        CURL* curl = curl_easy_init();
        if (!curl)
            return reply;
        const std::string url = Url(path);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        // Setting the fields also turns the request into a POST; without them curl sends a GET.
        // The length is taken up to the first zero byte, which the encoded bodies never contain.
        if (post)
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        return reply;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};
} // namespace testsupport
} // namespace TS50
