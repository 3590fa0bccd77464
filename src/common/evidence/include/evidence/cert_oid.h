#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The certificate extension that holds the evidence JSON, as a UTF8String.
constexpr char kEvidenceOid[] = "2.25.48192917633220921689743038710559474884";

/// The evidence of one handwritten signature, which its event certificate carries. Members are named after their
/// JSON keys, which docs/verification-server.md explains. Texts are UTF-8; digests are hexadecimal.
struct CertOID {
    struct PenDevice {
        std::string DeviceName;
        std::string SerialNumber;
        std::string SampleRate;
        std::string PressMax;
        int Width = 0;
        int Height = 0;
    };

    struct Handwriting {
        std::string Width;  ///< of the pen
        std::string Color;
        std::string Count;
        int RefWidth = 0;  ///< of the picture
        int RefHeight = 0;
        std::string Data;  ///< see common/pen_points.h
        PenDevice Device;
    };

    struct Finger {
        std::string Format;
        std::string Data;  ///< Base64; left out when it would not fit into a certificate
        std::string Hash;
    };

    struct Features {
        Handwriting Script;
        Finger FingerPrint;
    };

    struct Digest {
        std::string Algorithm;
        std::string Value;
    };

    /// A photo or a recording, of which only the digest is kept.
    struct MediaDigest {
        std::string Type;
        std::string SubType;
        int Position = -1;
        std::string Hash;
    };

    struct Logo {
        std::string meidatype;
        std::string image;  ///< Base64
    };

    std::string DocID;
    Digest DocHash;  ///< of the document before it was signed
    std::string Signer;
    Features BioFeature;
    std::vector<MediaDigest> Media;

    /// The logotype part, which is a JSON text of its own.
    Logo subjectlogo;
    std::vector<Logo> otherlogos;
};

/// The texts may be GBK or UTF-8. A member that is left out is empty; one of the wrong type fails the text, with a
/// log line, and the record stays as it was.
class CertOIDParser {
public:
    /// "BioFeature" must be there.
    static bool parse_cert_oid(CertOID& record, std::string_view json);
    /// "subjectlogo" must be there.
    static bool parse_logotype(CertOID& record, std::string_view json);
};

/// The evidence JSON as one line of UTF-8, without a line feed.
std::string write_cert_oid(const CertOID& record);
