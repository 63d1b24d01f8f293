#pragma once

// The sound engine on the offline driver, with the alerts handed to the test instead of shown and
// a fresh sampler front, for as long as the object lives; then every player lets its sound go.

#include "Players/Player.h"
#include "audio/io/OfflineDriver.h"
#include "foundation/AlertSink.h"

#include <functional>
#include <memory>
#include <vector>

class OfflineEngine {
public:
    explicit OfflineEngine(std::function<void(const foundation::Alert&)> alert);
    ~OfflineEngine();
    OfflineEngine(const OfflineEngine&) = delete;
    OfflineEngine& operator=(const OfflineEngine&) = delete;

    // The players live for the process: each test starts them without a node or a transposition.
    static std::vector<std::shared_ptr<tessaly::Player>> players();

    const std::shared_ptr<audio::OfflineDriver> driver = std::make_shared<audio::OfflineDriver>();
};
