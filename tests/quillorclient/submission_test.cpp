/*
 * Sends PDFs through SafeTransfer to a local VerificationServer and looks at both ends: the
 * returned code, and what the server received or decrypted. The tests cover the content of the
 * envelope and the order, the statuses that lead to another send, and the failures that must stop
 * a submission before a request goes out.
 */
#include <gmock/gmock.h>

#include "platform/folders.h"
#include "submission/safe_transfer.h"
#include "support/files.h"
#include "support/home.h"
#include "support/verification_server.h"

namespace {

using support::VerificationServer;
using support::write_file;

uint32_t submit(const platform::Path& pdf) {
    JsonParam param;
    // The quote in the template name and the Chinese letters check that the order escapes JSON and
    // keeps UTF-8 intact.
    param.Server = {.IsSync = "false", .EMail = "a@example.com", .ServerSig = {"true", "模板\"1"}};
    return SafeTransfer::submit_pdf(pdf, "合同誠", param, support::home() / "program");
}

TEST(Submission, TheServerOpensTheEnvelopeAndFindsTheDocumentAndTheOrder) {
    const VerificationServer server;
    // As installed: the settings lie in the program folder.
    std::filesystem::rename(platform::config_folder(), support::home() / "program");
    // i * 7 modulo 256 runs through all byte values, zero included, so handling the PDF as text or
    // stopping at a zero byte would show.
    Bytes pdf(300'001);
    for (size_t i = 0; i < pdf.size(); ++i)
        pdf[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(submit(write_file("signed.pdf", pdf)), 0U);

    const auto submissions = server.submissions();
    ASSERT_EQ(submissions.size(), 1U);
    EXPECT_TRUE(submissions[0].pdf == pdf);
    // The order is compared byte for byte, so the sequence of the keys, the missing spaces and the
    // final line feed all matter.
    EXPECT_EQ(submissions[0].order,
              R"({"CachetArray":[{"Tid":"模板\"1"}],"DataArray":[{"Cid":"12"}],"EncAlg":"RSA",)"
              R"("ExtInfo":{"EMail":"a@example.com"},"IsSync":"false","IsUnit":"true","WONo":"合同誠"})"
              "\n");
}

TEST(Submission, OnlyThreeStatusesEarnAnotherSend) {
    // Three sends are the limit. In the first row two statuses use up the script and the third
    // send succeeds; in the second row the third send fails too, and no fourth follows. A
    // different status or a closed connection ends it after one send.
    const struct {
        const char* script;
        uint32_t result;
        size_t sends;
    } cases[] = {
        {"3202:301000402,301000402", 0, 3},
        {"3202:301000401,301000403,301000402", 0x0E010008, 3},
        {"3202:301000404", 0x0E010008, 1},
        {"3202:close", 0x0E010008, 1},
    };
    for (const auto& c : cases) {
        // A new server for each row starts with an empty list of requests.
        const VerificationServer server({"--script", c.script});
        EXPECT_EQ(submit(write_file("signed.pdf", "%PDF")), c.result) << c.script;
        EXPECT_EQ(server.requests().size(), c.sends) << c.script;
    }
}

TEST(Submission, NothingIsSentWithoutADocumentOrAnEnvelope) {
    const VerificationServer server;
    const platform::Path pdf = write_file("signed.pdf", "%PDF");
    // This test writes none of these files, so the path alone leads to three different codes.
    EXPECT_EQ(submit(""), 0x0E010005U);
    EXPECT_EQ(submit("a.pdf"), 0x0E010006U);
    EXPECT_EQ(submit("no.pdf"), 0x0E010009U);

    // The steps build on each other. The settings stay missing from here on, yet a bad or absent
    // certificate gives 0x0E010009 instead of 0x0E010001, so the certificate's failure is reported
    // ahead of the missing settings.
    platform::remove_file(server.client_ini());
    EXPECT_EQ(submit(pdf), 0x0E010001U);
    write_file(platform::config_folder() / "serverCert.der", "no certificate");
    EXPECT_EQ(submit(pdf), 0x0E010009U);
    platform::remove_file(platform::config_folder() / "serverCert.der");
    EXPECT_EQ(submit(pdf), 0x0E010009U);
    EXPECT_THAT(server.requests(), testing::IsEmpty());
}

}  // namespace
