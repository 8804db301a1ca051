/*
 * Fetches a web address with libcurl in one blocking call and percent-escapes text for use in an
 * address. A request first waits for its turn in a table of times, one per service, that all
 * threads share under a mutex; only then is the transfer set up and run. The outcome comes back in
 * the reply: a transfer that failed leaves status 0 and an error text, while an HTTP error such as
 * 404 counts as an answer and keeps its body.
 */
#include "platform/online/http.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace korva::online {

const char kUserAgent[] = "KORVA/" KORVA_VERSION " ( korva@localhost )";

namespace {

std::once_flag curlStarted;

// libcurl calls this for each chunk as it arrives. A return value other than the chunk's size
// would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The scheme, host and port of an address.
std::string serviceOf(const std::string& url) {
    // For example, host:81/a?b gives host:81. With nothing after the host, `end` is npos and the
    // whole address is returned.
    size_t scheme = url.find("://");
    size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", from);
    return url.substr(0, end);
}

// Waits until a second has passed since the last request to `service`.
void spaceRequests(const std::string& service) {
    using Clock = std::chrono::steady_clock;
    // Never destroyed: a request's thread may still run as the program ends.
    static auto* lock = new std::mutex;
    static auto* last = new std::map<std::string, Clock::time_point>;
    Clock::time_point at;
    {
        std::lock_guard<std::mutex> hold(*lock);
        Clock::time_point now = Clock::now();
        auto found = last->find(service);
        // The turn is booked before the wait, so it may lie in the future: three calls at second 0
        // get seconds 0, 1 and 2.
        at = found == last->end() || found->second + std::chrono::seconds(1) <= now ? now
                                                                                  : found->second + std::chrono::seconds(1);
        (*last)[service] = at;
    }
    // Slept with the mutex released, so requests to other services are not held up.
    std::this_thread::sleep_until(at);
}

}  // namespace

HttpReply httpGet(const std::string& url, long timeoutMs) {
    std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpReply reply;
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = "the HTTP client could not start";
        return reply;
    }
    spaceRequests(serviceOf(url));
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    // Covers the whole transfer, redirects included, but not the wait for a turn above.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Keeps libcurl from using signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        reply.status = static_cast<int>(status);
    } else {
        char limit[48];
        std::snprintf(limit, sizeof limit, "no answer within %g s", timeoutMs / 1000.0);
        reply.error = result == CURLE_OPERATION_TIMEDOUT ? limit : curl_easy_strerror(result);
        // Drops what had arrived before the failure, so a partial body is never taken for an
        // answer.
        reply.body.clear();
    }
    curl_easy_cleanup(curl);
    return reply;
}

std::string urlEscape(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up give valid indexes into `hex`: byte 0xC3 becomes %C3.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace korva::online
