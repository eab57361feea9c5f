#pragma once
#include <cstdint>
#include <string>

// Where the program's messages to the web pages go: to every connected page,
// or to the one page the server numbered (SendTo). The web server is the
// program's sink; tests keep what would have been sent.
class KPageSink
{
public:
    virtual ~KPageSink() = default;
    // False when the text could not be handed on (the server is not running).
    virtual bool Broadcast(std::string text) = 0;
    virtual bool SendTo(std::uint64_t page, std::string text) = 0;
};
