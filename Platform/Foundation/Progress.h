#pragma once
// Progress of a piece of work: unit counts, children with pending unit counts, cancellation, and
// observation of the fraction completed.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Foundation/Observation.h"

class Progress : public std::enable_shared_from_this<Progress> {
public:
    static std::shared_ptr<Progress> discreteProgress(std::int64_t totalUnitCount);
    Progress();
    ~Progress();

    std::int64_t totalUnitCount() const;
    void setTotalUnitCount(std::int64_t count);
    std::int64_t completedUnitCount() const;
    void setCompletedUnitCount(std::int64_t count);
    // completed / total, with children's fractions weighted by their pending unit counts; 0 when
    // the total is 0.
    double fractionCompleted() const;
    bool isFinished() const;

    void addChild(std::shared_ptr<Progress> child, std::int64_t pendingUnitCount);

    bool isCancelled() const;
    void cancel();
    void setCancellationHandler(std::function<void()> handler);

    // Called with (old, new) fraction after every change, on the changing thread.
    ObservationToken observeFractionCompleted(std::function<void(double, double)> observer);

private:
    struct State;
    std::shared_ptr<State> state_;
};
