// The inventory: the host's adapters, the targets that each one sees, and their logical units, all in the order of
// their discovery. Every access, by any thread, holds the core critical section; a rebuild replaces every record.
#pragma once

#include "core/scsi.h"
#include "devlib/vnkvx.h"

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

struct CoreLun {
    /// In lastLba and blockSize when READ CAPACITY was not done or not answered.
    static constexpr std::uint32_t notRead = 0xFEFEFEFE;

    std::uint16_t lunNumber = 0; ///< 0 to 255
    std::uint8_t failoverLunByte = 0;
    ScsiInquiry inquiry;
    bool pathReported = false; ///< its current failover path leads to this target, and that is no news
    std::array<std::uint8_t, 32> wwuln{};
    std::uint8_t wwulnLength = 0;
    std::uint32_t lastLba = notRead;
    std::uint32_t blockSize = notRead;
    bool passivePath = false;
};

/// Identified within its adapter by the three names of its port together.
struct CoreTarget : KVRemotePort {
    // Bits of targetFlags, which come from the failover library.
    static constexpr std::uint8_t pathsByPortWWN = 0x10;
    static constexpr std::uint8_t unconfigured = 0x40;

    enum class Kind { fabricOrLoop, scsi };

    ScsiInquiry inquiry; ///< of LUN 0
    std::uint8_t targetFlags = 0;
    Kind kind = Kind::scsi;
    bool ready = false;
    bool askForWwuln = false;
    std::uint16_t lunInProgress = 0; ///< the last logical unit that was ready
    std::vector<CoreLun> luns;
    std::int32_t beaconState = 0; ///< 1: on
};

/// Bits of an adapter's event word.
namespace DeviceState {
inline constexpr std::uint32_t linkDown = 0x0001;
inline constexpr std::uint32_t loopInitialised = 0x0004;
inline constexpr std::uint32_t linkUp = 0x0008;
inline constexpr std::uint32_t fabricChanged = 0x0010;
inline constexpr std::uint32_t linkDownReported = 0x1000;
inline constexpr std::uint32_t changeReported = 0x8000;
} // namespace DeviceState

/// Bits of an adapter's capabilityFlags.
namespace Capability {
inline constexpr std::uint32_t asyncEvents = 0x80000000;
inline constexpr std::uint32_t targetFailover = 0x08000000;
inline constexpr std::uint32_t lunFailover = 0x04000000;
} // namespace Capability

struct DeviceIdentity {
    Wwn nodeWWN;
    Wwn portWWN;
    PortId portId;

    /// No port has the world-wide name 0: the port's properties could not be read when the record was made, and the
    /// record cannot be told from another by its identity.
    bool named() const { return portWWN != Wwn{}; }

    bool operator==(const DeviceIdentity&) const = default;
};

/// What the polls have learned of an adapter that its records do not hold, which every rebuild hands on to the
/// adapter's new record: the measure of what is new about it. An adapter whose scan could not tell the state of its
/// port is scanned again, a few times, and then not until something new is found about that adapter, since its scans
/// may fail so at every one. New is a batch of events whose word differs from the last batch's, a port check that reads
/// another state than the last check read, a request that sees the link change, or a scan that finds other targets or
/// logical units than the one before it. What happens to another adapter is no news about this one.
struct AdapterHistory {
    static constexpr int rescanLimit = 3;

    /// The word of the last batch of events that set one, which rebuilds do not cut as they cut the event word.
    std::uint32_t lastBatch = 0;
    std::optional<KVPortState> lastChecked; ///< online or offline, as the last port check that read the port found it
    int rescans = 0;                        ///< since the last news

    void news() { rescans = 0; }
};

/// One adapter port. The record owns the library's handle: its end disables events and closes the adapter.
struct CoreDevice {
    CoreDevice(KVHandle openHandle, std::uint32_t instanceNumber) : handle(openHandle), instance(instanceNumber) {}
    CoreDevice(const CoreDevice&) = delete;
    CoreDevice& operator=(const CoreDevice&) = delete;
    ~CoreDevice();

    const Wwn& nodeWWN() const { return nodeProperty.nodeWWN; }
    const Wwn& portWWN() const { return portProperty.portWWN; }
    DeviceIdentity identity() const { return {nodeWWN(), portWWN(), portProperty.portId}; }
    bool has(std::uint32_t capability) const { return (capabilityFlags & capability) != 0; }

    const KVHandle handle;
    const std::uint32_t instance;
    std::uint32_t state = 0;
    KVChipProperty chipProperty{};
    KVDriverProperty driverProperty{};
    KVNodeProperty nodeProperty{};
    KVPortProperty portProperty{};
    KVStatistics statistics{};
    std::array<std::uint8_t, 512> nvramRegion2{};
    std::array<std::uint8_t, 512> nvramRegion1{};
    std::uint32_t capabilityFlags = 0;
    std::vector<CoreTarget> targets;
    std::uint32_t beaconControl = 0;
    bool annotated = false;

    /// The state of the port before and after its targets were read, if it was the same: the targets are those of a
    /// port in that state. None if the port changed meanwhile or could not be read, so that every state asks for a
    /// new scan.
    std::optional<KVPortState> scannedPortState;
    AdapterHistory history;

    // The event word is overwritten by every batch of events, by every request for the FC ports and by a rebuild that
    // keeps the bits of the old record, so what must not be lost is kept beside it.
    bool alertOwed = false;        ///< a request saw the port change, and no notification has been made since
    bool rebuildOwed = false;      ///< requests or port checks asked for a rebuild since the record was made
    bool eventsAskRebuild = false; ///< events asked for a rebuild, and the record has not been replaced since
};

struct CoreDB {
    std::list<CoreDevice> devices;
};

CoreDB& CoreGetDB();

/// Closes every adapter, in order.
void CoreFreeDB();

/// For a handle that no record took over.
void CoreCloseDevice(KVHandle handle, std::uint32_t instance);

enum class Addition { added, duplicate, noMemory };

Addition CoreAddTarget(CoreDevice& device, CoreTarget target);
Addition CoreAddLun(CoreTarget& target, CoreLun lun);

CoreDevice* CoreFindDeviceByIdentity(const DeviceIdentity& identity);

/// Logs the match.
const CoreDevice* CoreFindDeviceByPortWWN(const Wwn& portWWN);

CoreTarget* CoreFindTargetByNames(CoreDevice& device, const Wwn& nodeWWN, const Wwn& portWWN);

/// The first target of any adapter with that port name, and with that node name unless it is null.
const CoreTarget* CoreFindTargetAnywhere(const Wwn* nodeWWN, const Wwn& portWWN);
