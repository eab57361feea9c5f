// page-messages: prints the names of the page messages (PageProtocol.h) as a
// JSON object, each name in the code with its message type. The page's
// scripts take the types from data/wwwRoot/js/messages.js; its test reads
// this table, so the page is checked against the program's own names and the
// two cannot drift apart unnoticed.
#include "PageProtocol.h"

#include <cstdio>

int main()
{
    const char* separator = "";
    std::printf("{");
#define ORPEX_PRINT_PAGE_MESSAGE(name, type)                                                                       \
    std::printf("%s\n  \"%s\": \"%s\"", separator, #name, type);                                                 \
    separator = ",";
    ORPEX_PAGE_MESSAGES(ORPEX_PRINT_PAGE_MESSAGE)
#undef ORPEX_PRINT_PAGE_MESSAGE
    std::printf("\n}\n");
    return 0;
}
