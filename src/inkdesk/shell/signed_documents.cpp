#include "signed_documents.h"

#include "common/log.h"
#include "framework/ui_state.h"

bool SignedDocuments::take(const platform::Path& signed_file, const platform::Path& document_path) {
    QZ_LOG(kInfo) << "Received close signed doc message";
    MessageBoxHelper& messages = m_frame.context().messages;
    const MHQDocument* document = m_documents.document_at(document_path);
    if (signed_file.empty() || !document) {
        messages.show_message_level3("签名失败！");
        return false;
    }
    SignRequest& request = document->request();
    QZ_LOG(kInfo) << "close option = " << request.param.PopAndClose;
    check(request, signed_file);

    const auto stored = m_ledger.store_signed_file(document->shared_request(), signed_file, document_path);
    if (request.param.closes_when_done() && request.sign_fields.empty()) {
        m_frame.post_close();
        return false;
    }
    if (!stored) {
        messages.show_message_level4("原文件被锁定或者拥有只读属性，无法进行签名!");
        return false;
    }
    return reopen(document, *stored);
}

void SignedDocuments::check(SignRequest& request, const platform::Path& signed_file) {
    if (!m_verify)
        return;
    const Verdict verdict = m_verify(signed_file);
    if (verdict.level != MSG_SUCCESS && !request.result.SigResult.empty())
        request.result.SigResult.back().Result = result_code::kValidationFailed;
    if (request.param.shows_result())
        m_frame.context().messages.show_unless_hidden("用户签名完成，签名信息：\r\n" + verdict.text, verdict.level);
}

bool SignedDocuments::reopen(const MHQDocument* document, const platform::Path& stored) {
    std::shared_ptr<SignRequest> request = document->shared_request();
    const std::string old_path = document->GetPath();
    m_documents.close(document);
    m_documents.close(m_documents.document_at(stored));
    // The copy comes up at the place where the person has just signed.
    if (const auto state = UiState::Load(old_path); state && old_path != stored)
        UiState::Save(stored, *state);
    const bool shown = m_documents.OpenDocument(stored, std::move(request), DocManager::Mark::kSignedCopy) != nullptr;
    QZ_LOG(kInfo) << "reopen signed file = " << stored << (shown ? "" : " failed");
    return shown;
}
