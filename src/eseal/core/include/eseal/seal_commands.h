#pragma once

namespace eseal {

/// Commands of a seal's context menu, the same in every control that offers them.
enum SealCommand : int {
    kCommandSeal = 32768,
    kCommandVerify = 32769,
    kCommandRemove = 32770,
    kCommandSignTime = 32779,
    kCommandCertificate = 32780,
    kCommandAbout = 32782,
    kCommandProtection = 32784,
    kCommandPosition = 32785,
    kCommandDisplaySize = 32789,
    kCommandObjects = 33000,
    kCommandVersion = 33001,
    kCommandSealersVersion = 33002,
};

}  // namespace eseal
