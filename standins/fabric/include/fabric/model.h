// What the simulated fabric is made of. The members are the keys of fabric.json, which docs/fabric.md explains.
// World-wide names and port IDs are numbers, written as they are read aloud: 0x210000AABBCCDD01, 0x010200.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fabric {

using Bytes = std::vector<std::uint8_t>;

struct Lun {
    std::uint16_t number = 0;
    std::uint16_t count = 1;     ///< Repeats the unit under the following numbers, counting up its id.
    std::uint8_t deviceType = 0; ///< The whole of INQUIRY byte 0.
    std::string vendor = "ACME";
    std::string product = "Array";
    std::string revision = "1.0";
    std::optional<Bytes>
        id; ///< Unset: made of the target's node name and the number. Empty: the unit has no such page.
    std::uint32_t lastLba = 2097151;
    std::uint32_t blockSize = 512;
    std::uint8_t failoverByte = 0;
    std::optional<std::uint64_t> currentPath; ///< The target port that the current path leads to. Unset: this one.
    bool ownPath = true;                      ///< False: the current path is another adapter's.
};

/// Where the libraries show a target.
enum class TargetList {
    discovered, ///< The discovered-target list, and the HBA API's discovered ports.
    known,      ///< The port database in mode 0x07.
    fabric,     ///< The port database in mode 0x08.
    loop,       ///< The port database in mode 0x10.
    failover,   ///< The failover library's target data and LUN data.
    persistent, ///< The failover library's persistent list.
};

struct Target {
    std::uint64_t nodeWWN = 0;
    std::uint64_t portWWN = 0;
    std::uint32_t portId = 0;
    std::uint8_t flags = 0;
    std::set<TargetList> lists{TargetList::discovered, TargetList::known, TargetList::failover};
    std::vector<Lun> luns;
};

struct OptionRom {
    std::optional<std::array<std::uint8_t, 3>> firmware;
    std::optional<std::array<std::uint8_t, 2>> efi;
    std::optional<std::array<std::uint8_t, 3>> fcode;
};

struct Statistics {
    std::uint32_t lip = 0;
    std::uint32_t linkFailure = 0;
    std::uint32_t lossOfSync = 0;
    std::uint32_t lossOfSignal = 0;
    std::uint32_t protocolError = 0;
    std::uint32_t invalidWord = 0;
    std::uint32_t crc = 0;
};

struct Feature {
    static constexpr std::uint32_t targetBinding = 4; ///< Value 0: by port ID. Any other: by world-wide names.

    std::uint32_t code = 0;
    std::uint32_t value = 0;
};

enum class Failover : std::uint32_t { none = 0x30000002, target = 0x30000003, lun = 0x30000004 };

/// One port of a card, which is one adapter to the libraries. Its place in the list is its instance number.
struct Port {
    static constexpr std::uint8_t online = 1;
    static constexpr std::uint8_t offline = 3;

    std::uint64_t nodeWWN = 0;
    std::uint64_t portWWN = 0;
    std::uint32_t portId = 0;
    bool supported = true;
    std::string model = "VK2462 4Gb dual port";
    std::string serial = "ABC12345W";        ///< Three binary bytes on the chips before 4 Gb.
    std::optional<std::string> hbaApiSerial; ///< Unset: the HBA API reports `serial`.
    std::uint16_t pciDeviceId = 0x2432;
    std::uint16_t subsystemDeviceId = 0x0138;
    std::uint16_t subsystemVendorId = 0x1FF0;
    std::uint16_t hwType = 0;
    std::string driverVersion = "9.1.2.11";
    std::string firmwareVersion = "4.00.23";
    std::string biosVersion = "1.24";
    OptionRom optionRom;
    std::optional<Bytes> vpd; ///< See vpdImage. Unset: the read fails.
    std::uint8_t state = online;
    std::uint8_t type = 1;
    std::uint32_t speed = 4;
    Statistics statistics;
    std::uint32_t beaconControl = 0x01ED00FF;
    std::uint16_t lunsPerTarget = 256;
    std::vector<Feature> features{{Feature::targetBinding, 1}};
    Failover failover = Failover::none;
    bool asyncEvents = true;
    std::vector<std::uint32_t> events; ///< The queue: KVGetAen takes from its front.
    std::vector<Target> targets;
};

struct SwitchPort {
    std::uint64_t portWWN = 0;
    std::uint32_t number = 0;
    std::uint8_t moduleType = 6; ///< This and the next three are codes of FC-GS.
    std::uint8_t txType = 2;
    std::uint8_t type = 0x81;
    std::uint8_t state = 1;
    std::vector<std::uint64_t> attached; ///< An adapter port reaches the switches only if it is attached to one.
};

struct Switch {
    std::uint64_t name = 0;
    std::uint8_t type = 1;
    std::uint8_t domainId = 1;
    std::vector<std::string> managementAddresses;
    std::string user = "admin";
    std::string secretFile; ///< Its first line is the secret.
    std::string secret;     ///< For tests, in place of the file. fabric.json has no such key.
    std::uint32_t beacon = 2;
    std::vector<SwitchPort> ports;
};

struct Sense {
    std::uint8_t key = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
};

struct Patch {
    std::size_t offset = 0;
    Bytes bytes;
};

/// Changes the outcome of the calls that it matches. Of the scripts that match a call, the first that is due acts.
struct Script {
    std::string call; ///< One of callNames(), or the part of one before its "/".

    // These narrow the match. Call, in control.h, says what they are for each function.
    std::optional<std::size_t> port;
    std::optional<std::uint64_t> target;
    std::optional<std::uint16_t> lun;
    std::optional<std::uint32_t> mode;

    // Both are counted down.
    std::uint32_t skip = 0;
    std::optional<std::uint32_t> times; ///< Unset: for ever.

    std::optional<std::uint32_t> status; ///< Unless it is 0, the call does nothing else...
    bool stillAnswers = false;           ///< ...or, with this, does its work all the same.
    std::optional<Sense> sense;
    std::optional<std::uint8_t> reject; ///< The reason code with which a CT request is rejected.
    std::optional<std::uint32_t> count; ///< What KVGetAen gives as its count, or KVGetVpd as its size.
    std::vector<Patch> answer;          ///< Laid over the caller's buffer last of all.
};

struct Fabric {
    std::vector<Port> ports;
    std::vector<Switch> switches;
    std::vector<Script> scripts;
    std::array<std::uint32_t, 16> failoverParameters{};
    std::string libraryVersion = "1.28.0.41";
};

/// Reads the text of a fabric.json. Throws std::invalid_argument with the place of the first mistake.
Fabric parse(std::string_view json);

using VpdKeywords = std::vector<std::pair<std::string, std::string>>;

/// PCI vital product data of an identifier string and two-letter keywords, whose values have at most 255 bytes.
Bytes vpdImage(std::string_view id, const VpdKeywords& keywords);

/// Every call that can be scripted. A function that carries several commands is listed once for each.
std::span<const std::string_view> callNames();

} // namespace fabric
