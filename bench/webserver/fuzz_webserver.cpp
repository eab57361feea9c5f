// Fuzz run against the web server for a given time: HTTP request heads and
// WebSocket frames from several clients at once, over the loopback interface.
// After every round the server must still serve its page.
//   fuzz_webserver [seconds (180)] [seed (1)]
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "WebFuzz.h"
#include "uHttpWebSocket.h"

int main(int argc, char** argv)
{
    // Values that are not numbers parse as 0. With 0 seconds no round runs, and the program still
    // reports that the server survived.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 180.0;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
    QTemporaryDir dir;
    const QString www = dir.filePath(QStringLiteral("www"));
    // www holds the page, a 4 MB file, a sub folder, a symlink link.txt pointing to secret.txt
    // outside www, and a named pipe.
    QDir().mkpath(www + QStringLiteral("/sub"));
    auto write = [](const QString& path, const QByteArray& content) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    // encodeName gives the local 8-bit path that the POSIX calls and the server take.
    const QByteArray root = QFile::encodeName(www);
    if (!write(www + QStringLiteral("/websocket.html"), "<html>page</html>")
        || !write(dir.filePath(QStringLiteral("secret.txt")), "secret")
        || !write(www + QStringLiteral("/big.pdf"), QByteArray(4 * 1024 * 1024, 'b'))
        || symlink("../secret.txt", root + "/link.txt") != 0 || mkfifo(root + "/pipe.txt", 0600) != 0) {
        std::fprintf(stderr, "could not make the web folder\n");
        return 2;
    }

    uWS::uHttpWebSocket server;
    if (!server.Start("127.0.0.1", 27300, root.toStdString(), "websocket.html"))
        return 2;
    const int clients = 4;
    const double round = 10.0;
    webfuzz::Counts total;
    // Rounds last 10 s and the last one is shortened: 25 seconds gives rounds of 10, 10 and 5.
    for (double done = 0; done < seconds; done += round) {
        std::vector<webfuzz::Counts> counts(clients);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                // Each client gets its own seed in each round. With seed 1, done 20 and c 3, it is
                // 1000 + 200 + 3 = 1203.
                webfuzz::Fuzzer fuzzer(server.Port(), seed * 1000u + static_cast<unsigned>(done) * 10u + static_cast<unsigned>(c));
                counts[static_cast<size_t>(c)] = fuzzer.Run(std::min(round, seconds - done), 100000);
            });
        for (std::thread& t : threads)
            t.join();
        for (const webfuzz::Counts& c : counts) {
            total.connections += c.connections;
            total.heads += c.heads;
            total.frames += c.frames;
        }
        // Health is checked only after all client threads of a round have joined. A failure ends
        // the run with code 1.
        if (!webfuzz::Fuzzer::Healthy(server.Port())) {
            std::printf("server stopped answering after %.0f s\n", done + round);
            return 1;
        }
        std::printf("%4.0f s: %ld connections, %ld request heads, %ld frames\n", std::min(done + round, seconds),
                    total.connections, total.heads, total.frames);
        std::fflush(stdout);
    }
    server.Stop();
    std::printf("server survived\n");
    return 0;
}
