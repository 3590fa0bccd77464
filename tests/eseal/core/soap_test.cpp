#include <gmock/gmock.h>

#include "StampSoap.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "service_client.h"
#include "support/files.h"
#include "support/seals.h"

using namespace KptrWebServiceService;
using testing::ElementsAre;

namespace {

struct StampSoap : testing::Test {
    /// Without a display, boxes go to standard error.
    template <typename Call>
    static std::pair<int, std::string> result_and_box(Call call) {
        testing::internal::CaptureStderr();
        const int result = call();
        return {result, testing::internal::GetCapturedStderr()};
    }

    static void configure(const std::string& lines) {
        support::write_file(platform::config_folder() / "ESeal.ini", "[Service]\n" + lines);
    }

    const std::string kNoConnection = "StampSoap: 连接签章服务器失败，请检查网络连接状态！\n";
    support::SealServer server;
    const std::u16string url = platform::to_utf16(server.url());
};

}  // namespace

TEST_F(StampSoap, CarriesTextsBothWays) {
    server.set_state(7, 3, "五月 <6>");
    server.set_time("now");
    std::u16string time;
    std::u16string since;
    EXPECT_EQ(CheckEsealValidity(u"7", &time, &since, nullptr, 5, url.c_str()), 3);
    EXPECT_EQ(time + since, u"now五月 <6>");
    EXPECT_EQ(CheckCertValidity(u"C1", url.c_str()), 1);
    EXPECT_EQ(writeSignLog(u"8", u"", u"</x>&amp;😀", url.c_str()), 0);
    EXPECT_THAT(server.take_calls(), ElementsAre("EsealValidity eseal_id=7 cert_container_name=(nil) oper_type=2",
                                                 "CertValidity cert_container_name=C1",
                                                 "EsealLog eseal_id=8 operate_time= operate_describe=</x>&amp;😀"));
}

TEST_F(StampSoap, WhateverIsNoAnswerGivesOneBox) {
    const auto check = [&] { return CheckEsealValidity(u"7", nullptr, nullptr, u"C1", 1, url.c_str()); };
    const auto update = [&] { return UpdateESealCert(u"7", u"C1", u"AQID", u"AQID", url.c_str()); };
    server.set_state(7, 7);
    EXPECT_EQ(result_and_box(update),
              std::pair(0, std::string("StampSoap: 更新签章管理服务器上的印章用户证书失败!\n")));

    configure("TimeoutSeconds=1");
    for (const char* fault : {"status", "soap-fault", "truncate", "nil", "stall"}) {
        server.set_fault(fault);
        EXPECT_EQ(result_and_box(check), std::pair(-1, kNoConnection)) << fault;
    }
    server.vanish();
    EXPECT_EQ(result_and_box(update), std::pair(0, kNoConnection));
}

TEST_F(StampSoap, DefaultEndpointAndNamespaceAreSettings) {
    configure("DefaultEndpoint=" + server.url());
    EXPECT_EQ(TestHello(u"not an address"), 1);
    EXPECT_THAT(server.take_calls(), ElementsAre("HelloWorld name=helllo"));
    configure("Namespace=urn:other");
    EXPECT_EQ(result_and_box([&] { return TestHello(url.c_str()); }), std::pair(-1, kNoConnection));
}

TEST(SoapEndpoint, IsEscapedOrRefused) {
    const std::pair<std::string, const char*> cases[] = {
        {" HTTP://Host:8080/a b/章?wsdl#x", "http://host:8080 /a%20b/%E7%AB%A0?wsdl"},
        {"http://[::1]?%41\r\nX: y", "http://[::1] /?%41%0D%0AX:%20y"},
        {"host:8080/a", "nothing"},
        {"ftp://host/", "nothing"},
        {"http:///a", "nothing"},
        {"http://host:65536/", "nothing"},
        {"http://host/" + std::string(2072, 'a'), "nothing"},
    };
    for (const auto& [url, expected] : cases) {
        const auto endpoint = Endpoint::parse(url);
        EXPECT_EQ(endpoint ? endpoint->origin + ' ' + endpoint->target : "nothing", expected);
    }
}

TEST(SoapReply, MayHoldItsStructureInPlaceButNotNestWithoutEnd) {
    const auto reply = [](const std::string& content) {
        return parse_reply("<e:Envelope><e:Header/><e:Body><n:OpResponse><n:OpReturn>" + content +
                               "</n:OpReturn></n:OpResponse></e:Body></e:Envelope>",
                           "Op");
    };
    EXPECT_THAT(reply("<state><![CDATA[2]]></state><time i:nil='1'/>").value().fields,
                ElementsAre(testing::Pair("state", "2")));
    std::string deep;
    for (int i = 0; i < 80'000; ++i)
        deep += "<a>";
    EXPECT_FALSE(reply(deep));
}
