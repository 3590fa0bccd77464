// The web-page seal's context menu and its commands.

#include "eseal/debug_log.h"
#include "eseal/page_sealer.h"
#include "eseal/seal_commands.h"

namespace eseal {

void PageSealer::OnContextMenu() {
    // m_bBusy is set while the engine seals or checks the owner before a removal. A menu opened at
    // that point could start a second operation in the middle of the first.
    if (!m_bVisible || m_bBusy)
        return;
    const int state = m_picMgr.GetState();
    // A seal that failed its verification counts as sealed too, so its certificate and time can
    // still be looked up and an editable control can remove it.
    const bool sealed = state != CPicMgr::kSample;
    std::vector<MenuItem> items;
    if (m_bEditable)
        items.push_back(
            {kCommandSeal, m_engine.signature_text().empty() ? "执行签章..." : "重新签章...", true, MenuIcon::kSeal});
    items.push_back({kCommandVerify, "验证签章...", sealed, MenuIcon::kVerify});
    items.push_back({});
    items.push_back({kCommandCertificate, "证书信息...", sealed, MenuIcon::kCertificate});
    items.push_back({kCommandSignTime, "签章时间...", sealed, MenuIcon::kTime});
    if (m_bEditable && sealed)
        items.push_back(
            {kCommandRemove, state == CPicMgr::kInvalid ? "删除签章" : "撤销签章", true, MenuIcon::kRemove});
    items.push_back({});
    items.push_back({kCommandAbout, "关于...", true, MenuIcon::kAbout});
    // Without a choice from the user there is no command, and nothing happens.
    if (const auto command = m_ui.choose_command(items))
        RunCommand(*command);
}

void PageSealer::RunCommand(int command) {
    switch (command) {
        case kCommandSeal:
            SEAL_LOG("响应菜单：Sign!");
            // Without a form name the control does not know what to seal, so the page gets OnSign
            // and does the sealing from its script. With one, the last form and field list are
            // sealed here, and OnSigned follows only on success.
            if (m_sFormName.empty())
                raise(PageEvent::kOnSign);
            else if (SignFormFields(m_sFormName, m_sFieldList, false))
                raise(PageEvent::kOnSigned);
            SEAL_LOG("响应菜单：Sign 结束!");
            break;
        case kCommandVerify:
            // The data of a text seal is held by the page alone, so the page has to verify it on
            // OnVerify. A form seal can be checked here against the last snapshot.
            if (m_sFormName.empty() || m_sSignature.empty())
                raise(PageEvent::kOnVerify);
            else if (VerifyFormFields() == 1)
                m_ui.ShowInfoBox("签章人：" + m_engine.GetSignerName() + "\r\n" + m_engine.GetSignTimeText() +
                                 "\r\n签章验证成功!");
            else
                m_ui.ShowErrorBox("信息已被修改，签章验证失败!");
            break;
        // No event is raised here because the removal raises OnSignRemoved itself.
        case kCommandRemove: RemoveSign(); break;
        case kCommandSignTime: m_engine.ShowStoredSealInfo(); break;
        case kCommandCertificate: m_engine.ShowSignerCert(); break;
        case kCommandAbout: AboutBox(); break;
        default: break;
    }
}

}  // namespace eseal
