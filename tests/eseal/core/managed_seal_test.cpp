#include "engine_fixture.h"
#include "platform/key_tree.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

struct ManagedSeal : EngineTest {
    ManagedSeal() { server.set_state(42, 2); }

    int seal() { return seal_as("李四"); }
    std::string container() const { return key.container.substr(0, key.container.find('/')); }

    support::SealServer server;
    support::UsbKey key =
        support::with_seal(support::plug_in_key(support::KeyType::kSm2), {"--id", "42", "--service", server.url()});
};

}  // namespace

TEST_F(ManagedSeal, IsConfirmedTwiceAndLoggedWithTheServersTime) {
    server.set_time("2031/2/3 4:05:06.0");
    ASSERT_EQ(seal(), 1);
    server.set_time("2031-02-03 04:05:09");
    engine.ReportSealing("文档名称：<a&b>.odt");

    const std::string check = "EsealValidity eseal_id=42 cert_container_name=" + container() + " oper_type=1";
    EXPECT_THAT(
        server.take_calls(),
        ElementsAre(check, check,
                    "EsealLog eseal_id=42 operate_time=2031-02-03 04:05:06 operate_describe=文档名称：<a&b>.odt"));
    EXPECT_THAT(ui.progress_texts, testing::Contains("正在与签章管理系统通信..."));
    EXPECT_THAT(ui.boxes, IsEmpty());
}

TEST_F(ManagedSeal, TheLocalClockServesWithoutAUsableTimeOfThisSealing) {
    const auto sealed_just_now = [&] {
        const int64_t before = platform::system_clock().now();
        return seal() == 1 && std::stoll(fields().sign_time) >= before;
    };
    for (const char* time : {"soon", "1899-01-01", "2001-02-30", "99999999999-1-1"}) {
        server.set_time(time);
        EXPECT_TRUE(sealed_just_now()) << time;
    }
    server.set_time("2001-01-01");
    EXPECT_FALSE(sealed_just_now());

    server.take_calls();
    support::with_seal(key, {"--id", "42", "--service", server.url(), "--permission", "2"});
    EXPECT_TRUE(sealed_just_now());
    engine.ReportSealing("unmanaged");
    EXPECT_THAT(server.take_calls(), IsEmpty());
}

TEST_F(ManagedSeal, IsRefusedWithTheReasonOfItsState) {
    const struct {
        int state;
        std::string since, text;
    } cases[] = {
        {0, "T", "未找到该印章的信息!"},
        {1, "T", "该印章已被停用!\r\n印章停用时间为：T"},
        {3, "T", "印章已被挂失!\r\n印章挂失时间为：T"},
        {4, "T", "该印章对应的用户已被冻结!\r\n用户冻结时间为：T"},
        {5, "五月", "该印章使用的证书已不在有效期内!\r\n证书过期时间为：五月"},
        {5, "", "该印章使用的证书已不在有效期内!"},
        {6, "T", "该印章使用的证书已被吊销!\r\n证书吊销时间为：T"},
        {9, "T", "服务器返回未知错误!，错误代码:9"},
    };
    for (const auto& c : cases) {
        server.set_state(42, c.state, c.since);
        EXPECT_EQ(seal(), -1);
        EXPECT_THAT(ui.take_texts(), ElementsAre("在线验证印章状态结果：" + c.text));
    }
    server.vanish();
    EXPECT_EQ(seal(), -1);
    EXPECT_THAT(engine.signature_text(), IsEmpty());
}

TEST_F(ManagedSeal, ARenewedCertificateMustReachTheServerWithProof) {
    server.set_state(42, 7);
    ASSERT_EQ(engine.Login(), 0);
    EXPECT_EQ(engine.Sign("x", ""), -1) << "no PIN was given";
    EXPECT_THAT(server.take_calls(), ElementsAre(StartsWith("EsealValidity")));

    server.set_fault("refuse");
    EXPECT_EQ(seal(), -1);
    server.set_fault("");
    server.take_calls();
    EXPECT_EQ(seal(), 1);
    engine.ReportSealing("");
    EXPECT_THAT(server.take_calls(), ElementsAre(StartsWith("EsealValidity"), StartsWith("CertUpdate eseal_id=42"),
                                                 StartsWith("EsealValidity"), StartsWith("EsealLog")));
}

TEST_F(ManagedSeal, TheControlsAddressGoesBeforeTheUsersAndThatBeforeTheSeals) {
    support::SealServer users;
    support::SealServer controls;
    users.set_state(42, 2);
    controls.set_state(42, 2);
    const auto calls_with = [&](uint32_t use_default) {
        EXPECT_TRUE(platform::key_tree::set(R"(software\VEMO)",
                                            {{"sWSURL", users.url() + "?wsdl"}, {"bUseWSURLDefault", use_default}}));
        EXPECT_EQ(seal(), 1);
        engine.ReportSealing("");
        return std::vector{server.take_calls().size(), users.take_calls().size(), controls.take_calls().size()};
    };
    EXPECT_THAT(calls_with(1), ElementsAre(3, 0, 0));
    EXPECT_THAT(calls_with(0), ElementsAre(0, 3, 0));
    engine.set_service_url(controls.url());
    EXPECT_THAT(calls_with(0), ElementsAre(0, 0, 3));
}
