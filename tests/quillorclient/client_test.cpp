/*
 * Exercises the client's C entry points against two kinds of peer: a bare loopback socket whose
 * reply is given byte by byte, and VerificationServer, which can be scripted to misbehave. A test
 * writes or borrows a client.ini, opens an svs::Context on it and compares the returned status.
 * The socket pins the exact bytes of a request, while the scripts cover status mapping, time-outs
 * and the choice among several servers. The last test checks that a probe encrypted for the wrong
 * certificate is refused.
 */
#include <gmock/gmock.h>

#include <future>

#include "certlib/zrq_util.h"
#include "common/base64.h"
#include "platform/folders.h"
#include "platform/socket.h"
#include "support/files.h"
#include "support/home.h"
#include "support/verification_server.h"
#include "svs_context.h"

namespace {

using support::hex;
using support::kPatience;
using support::VerificationServer;
using support::write_file;

platform::Path settings_with(const std::string& lines) {
    return write_file("client.ini", "[QuillorClient]\nSVSApplicationName=App\n" + lines);
}

// The default argument is evaluated at each call, so it names the settings of the server running
// at that moment. The buffer holds exactly the 14 characters of the time, with no room for a
// terminator.
int32_t ask_time(const platform::Path& settings = VerificationServer::client_ini()) {
    const svs::Context context(settings.c_str(), "");
    char time[14];
    int32_t length = sizeof time;
    return Quillor_serverTime(context.get(), time, &length);
}

struct Exchange {
    Bytes request;
    int32_t result;
};

/// Submits "PDF" to a server that answers with these bytes.
Exchange submit_and_get(ByteView reply) {
    // Port 0 lets the system pick a free port. The socket listens before the client starts, so the
    // connection cannot be refused.
    const platform::Descriptor listener = platform::listen_on_loopback(0);
    const auto settings = settings_with("ServerHost=tcp://127.0.0.1:" + std::to_string(platform::local_port(listener)));
    // The send blocks until a reply arrives, so it runs on its own thread while this one plays the
    // server. The temporary Context lives until the end of the full expression, which covers the
    // whole call.
    auto result = std::async(std::launch::async,
                             [&] { return VEMO_SVS_SendPdf(svs::Context(settings.c_str(), "").get(), "PDF", 3); });
    const platform::Descriptor client = platform::accept_connection(listener, kPatience);
    Bytes request;
    // A full request here is 34 bytes: the 4-byte length and the 0x1E = 30 bytes that it
    // announces.
    platform::read_exactly(client.get(), request, 34, kPatience);
    platform::write_all(client.get(), reply);
    return {request, result.get()};
}

TEST(Wire, ARequestIsTheseBytesAndOnlyAWellFormedReplyCounts) {
    const Exchange good = submit_and_get(hex("0000000C 00000001 00000C82 00000000"));
    // After the length and a 1 come the command 0xC82 = 3202, a zero and the field count. Two
    // arguments count as four fields, since the length and the bytes of an argument count
    // separately: 3 and "App" from the settings, then 3 and "PDF".
    EXPECT_EQ(good.request, hex("0000001E 00000001 00000C82 00000000 00000004 00000003 417070 00000003 504446"));
    EXPECT_EQ(good.result, 0);

    // The leading length is right in each row, for example 0x15 = 21 for five words and one byte,
    // so only the named defect can cause the refusal.
    const std::pair<const char*, const char*> malformed[] = {
        {"no status", "00000008 00000001 00000C82"},
        {"another command", "0000000C 00000001 00000064 00000000"},
        {"odd field count", "00000010 00000001 00000C82 00000000 00000001"},
        {"argument beyond the end", "00000015 00000001 00000C82 00000000 00000002 FFFFFFFF 00"},
        {"bytes after the arguments", "00000015 00000001 00000C82 00000000 00000002 00000000 00"},
    };
    for (const auto& [name, reply] : malformed)
        EXPECT_EQ(submit_and_get(hex(reply)).result, 1000) << name;
}

TEST(Client, MapsStatusesAndFaults) {
    // 10009 and 10040 come back unchanged while 10010 and 10039 become 1020, which pins both edges
    // of that range.
    const std::pair<const char*, int32_t> cases[] = {
        {"1", 1000},      {"10001", 1000}, {"10002", 1000},          {"10003", 1004},
        {"10009", 10009}, {"10010", 1020}, {"10039", 1020},          {"10040", 10040},
        {"close", 1000},  {"huge", 1000},  {"301000401", 301000401}, {"truncate", 1000},
    };
    // Gives "101:1;101:10001;" and so on. The server takes the steps in this order, so the loop
    // below must ask in the same order.
    std::string script;
    for (const auto& [step, code] : cases)
        script += std::string("101:") + step + ';';
    const VerificationServer server({"--script", script});
    // None of these may have to wait for the time-out.
    server.set_client_timeout(3600);
    for (const auto& [step, code] : cases)
        EXPECT_EQ(ask_time(), code) << step;
    // The twelve steps are used up by now, and the server answers normally again.
    EXPECT_EQ(ask_time(), 0);
}

TEST(Client, GivesUpOnAServerThatStalls) {
    const VerificationServer server({"--script", "101:stall"});
    server.set_client_timeout(1);
    // Started before the call, so that it measures the whole wait. A client that ignored the
    // one-second setting and waited 30 seconds would fail here.
    const platform::Deadline usual_timeout(std::chrono::seconds(30));
    EXPECT_EQ(ask_time(), 1000);
    EXPECT_FALSE(usual_timeout.passed());
}

TEST(Client, TriesTheServersInOrderButSendsOnlyOnce) {
    // The first request gets status 0, the second a closed connection.
    const VerificationServer first({"--script", "101:0,close"});
    const VerificationServer second;
    const std::string down = "ServerHost=tcp://127.0.0.1:1\n";
    // Nothing is expected to listen on port 1, and "nonsense" is no address. The client must pass
    // over both to reach the first real server.
    const auto settings = settings_with(down + "ServerHost=nonsense\nServerHost=tcp://localhost:" + first.port() +
                                        " max=5\nServerHost=tcp://127.0.0.1:" + second.port() +
                                        "\nLogFile=" + (support::home() / "client.log").native());
    EXPECT_EQ(ask_time(settings), 0);
    EXPECT_EQ(ask_time(settings), 1000);
    // The second call did reach a server, so its failure is final: the request is not repeated to
    // the next one in the list.
    EXPECT_THAT(second.requests(), testing::IsEmpty());
    EXPECT_THAT(support::read_log(support::home() / "client.log"), testing::HasSubstr("cannot connect to 127.0.0.1:1"));
    EXPECT_EQ(ask_time(settings_with(down)), 1000);
}

TEST(Client, RefusesWhatIsMissing) {
    void* context = nullptr;
    EXPECT_EQ(VEMO_SVS_Init_DefaultByLogPath(nullptr, "", ""), 1011);
    EXPECT_EQ(VEMO_SVS_Init_DefaultByLogPath(&context, "/no/such.ini", ""), 1003);
    // 70000 is above 65535, the highest port number.
    EXPECT_EQ(VEMO_SVS_Init_DefaultByLogPath(&context, settings_with("ServerHost=tcp://a:70000").c_str(), ""), 1003);
    // The failed initialisations left no usable context, so this is refused with the same code as
    // a null out-pointer.
    EXPECT_EQ(VEMO_SVS_SendPdf(context, "x", 1), 1011);

    const VerificationServer server;
    const svs::Context ready(server.client_ini().c_str(), nullptr);
    EXPECT_EQ(VEMO_SVS_SendPdf(ready.get(), nullptr, 1), 1020);
    EXPECT_EQ(VEMO_SVS_checkConnect(ready.get(), "x", 0), 1020);
    // One byte short of the 14 needed. The call fails but writes the required size to length.
    char small[13];
    int32_t length = sizeof small;
    EXPECT_EQ(Quillor_serverTime(ready.get(), small, &length), 1020);
    EXPECT_EQ(length, 14);
}

TEST(LocalServer, PassesAConnectionCheckOnlyForItsOwnCertificate) {
    const VerificationServer server;
    // Encrypts the probe for the given certificate, so that only the holder of the matching
    // private key can read it. The result is wrapped twice: base64 inside the JSON, then base64
    // around the whole JSON.
    const auto check_with = [&](ByteView certificate) {
        const Bytes probe = ZRQUtil().encrypt_for(certificate, svs::kConnectionProbe).value();
        const std::string request = base64_encode(R"({"checktype":"1","data":")" + base64_encode(probe) + "\"}");
        return VEMO_SVS_checkConnect(svs::Context(server.client_ini().c_str(), "").get(), request.data(),
                                     static_cast<int32_t>(request.size()));
    };
    EXPECT_EQ(check_with(support::read_bytes(platform::config_folder() / "serverCert.der")), 0);
    EXPECT_EQ(check_with(ZRQUtil().export_certificate(support::plug_in_key().container).value()), 301000414);
}

}  // namespace
