// HTTP GET for the online title services: a time limit, the program's User-Agent, at most
// one request a second to each service, and never a request without a network.
#pragma once

#include <string>

namespace korva::online {

// "KORVA/VERSION ( korva@localhost )", as the services ask a client to name itself.
extern const char kUserAgent[];

struct HttpReply {
    int status = 0;     // the HTTP status; 0 when no answer came (error tells why)
    std::string body;
    std::string error;
};

// GET `url`, giving up after `timeoutMs`. Requests to one service (the scheme, host and
// port of the address) are spaced at least a second apart: a second request waits.
HttpReply httpGet(const std::string& url, long timeoutMs = 5000);

// `text` with every byte but letters, digits and -_.~ written as %XX.
std::string urlEscape(const std::string& text);

}  // namespace korva::online
