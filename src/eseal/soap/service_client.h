#pragma once

#include "endpoint.h"
#include "eseal/settings.h"
#include "soap_message.h"

namespace KptrWebServiceService {

struct EsealState {
    std::string state;
    /// When the seal entered that state, and the server's present time. Empty for nil.
    std::string stateTime;
    std::string time;
};

/// The operations of the seal-management service. Each is one request, and gives nothing when no value came back.
class CKptrWebServiceServiceT {
public:
    /// A URL that cannot be understood stands for the default endpoint of the settings.
    CKptrWebServiceServiceT(std::string_view url, eseal::Settings settings);

    Text HelloWorld(const Text& name) const;
    Text CertValidity(const Text& cert_container_name) const;
    Text CertUpdate(const Text& eseal_id, const Text& cert_container_name, const Text& cert_cert,
                    const Text& cert_sign) const;
    Text EsealLog(const Text& eseal_id, const Text& operate_time, const Text& operate_describe) const;
    std::optional<EsealState> EsealValidity(const Text& eseal_id, const Text& cert_container_name,
                                            const Text& oper_type) const;

private:
    std::optional<ReturnValue> call(std::string_view operation, const std::vector<Parameter>& parameters) const;
    Text call_for_text(std::string_view operation, const std::vector<Parameter>& parameters) const;

    eseal::Settings m_settings;
    std::optional<Endpoint> m_endpoint;
};

}  // namespace KptrWebServiceService
