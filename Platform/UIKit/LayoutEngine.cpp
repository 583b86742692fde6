// The layout engine's entry points and its work with the solver: the constraints the sources ask
// for go into the solver (added, changed in place or rebuilt), and the solved variables become
// frames. The tree of views it follows is in LayoutEngineTree.cpp, the expressions it builds in
// LayoutEngineBuilder.cpp.
#include "Platform/UIKit/LayoutEngine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UIView.h"

using cassowary::Expression;
using cassowary::Relation;

namespace {

const OSLog& constraintsLog() {
    static const OSLog log("UIKit", "LayoutConstraints");
    return log;
}

bool sameShape(const cassowary::Constraint& a, const cassowary::Constraint& b) {
    if (a.relation != b.relation || a.priority != b.priority ||
        a.expression.terms.size() != b.expression.terms.size())
        return false;
    for (std::size_t i = 0; i < a.expression.terms.size(); ++i) {
        const auto& left = a.expression.terms[i];
        const auto& right = b.expression.terms[i];
        if (left.variable != right.variable || left.coefficient != right.coefficient)
            return false;
    }
    return true;
}

// The records of `pairs` (serial, record), no two serials the same, into the front of `out` in
// the order of their serials. Constraints activated together have serials close together: those
// are put in place by serial in one pass, rather than sorted.
void sortedBySerial(std::vector<std::pair<std::uint64_t, std::uint32_t>>& pairs,
                    std::vector<std::uint32_t>& out) {
    const auto [lowest, highest] = std::minmax_element(pairs.begin(), pairs.end());
    const std::uint64_t span = highest->first - lowest->first;
    if (span >= 4 * pairs.size()) {
        std::sort(pairs.begin(), pairs.end());
        std::transform(pairs.begin(), pairs.end(), out.begin(),
                       [](const auto& pair) { return pair.second; });
        return;
    }
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> bySerial(span + 1, none);
    const std::uint64_t base = lowest->first;
    for (const auto& [serial, record] : pairs)
        bySerial[serial - base] = record;
    std::size_t at = 0;
    for (const std::uint32_t record : bySerial) {
        if (record != none)
            out[at++] = record;
    }
}

// Edges land on device pixels, as the platform rounds solved frames.
CGRect pixelAligned(CGFloat left, CGFloat top, CGFloat width, CGFloat height) {
    const CGFloat scale = UIScreen::mainScreenScale() > 0 ? UIScreen::mainScreenScale() : 1;
    // Adding 0 turns a negative zero into zero.
    const auto round = [scale](CGFloat value) { return std::round(value * scale) / scale + 0.0; };
    const CGFloat x = round(left), y = round(top);
    return CGRect::make(x, y, round(left + width) - x, round(top + height) - y);
}

}  // namespace

CGFloat LayoutEngine::keyboardCoverage(const UIView& view) {
    const auto keyboard = UIKeyboard::frameInScreen();
    if (!keyboard || keyboard->size.height <= 0)
        return view.safeAreaInsets().bottom;
    const CGRect inWindow = view.convertRect(view.bounds(), nullptr);
    const CGFloat bottom = inWindow.origin.y + inWindow.size.height;
    return std::clamp<CGFloat>(bottom - keyboard->origin.y, 0, view.frame().size.height);
}

LayoutEngine::LayoutEngine(UIView& root) : root_(&root) {}

LayoutEngine::LayoutEngine(UIView& root, CGSize fittingTarget, UILayoutPriority horizontalPriority,
                           UILayoutPriority verticalPriority)
    : root_(&root),
      fitting_(true),
      fittingTarget_(fittingTarget),
      fittingPriorities_{horizontalPriority, verticalPriority} {}

CGSize LayoutEngine::measureFitting(UIView& root, CGSize fittingTarget,
                                    UILayoutPriority horizontalPriority,
                                    UILayoutPriority verticalPriority) {
    veltra::checkOnMainThread();
    // A view's intrinsic size may measure another tree while this one is measured: one engine
    // per depth.
    thread_local std::vector<std::unique_ptr<LayoutEngine>> engines;
    thread_local std::size_t depth = 0;
    struct Level {
        std::size_t& depth;
        explicit Level(std::size_t& at) : depth(at) { ++depth; }
        ~Level() { --depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    };
    const std::size_t at = depth;
    const Level level(depth);
    if (at == engines.size()) {
        engines.push_back(std::make_unique<LayoutEngine>(root, fittingTarget, horizontalPriority,
                                                         verticalPriority));
    } else {
        engines[at]->resetFitting(root, fittingTarget, horizontalPriority, verticalPriority);
    }
    LayoutEngine& engine = *engines[at];
    engine.update();
    return engine.fittingSize();
}

void LayoutEngine::resetFitting(UIView& root, CGSize fittingTarget,
                                UILayoutPriority horizontalPriority,
                                UILayoutPriority verticalPriority) {
    veltra::checkOnMainThread();
    veltra::precondition(fitting_, "only a fitting engine is reset");
    root_ = &root;
    fittingTarget_ = fittingTarget;
    fittingPriorities_[0] = horizontalPriority;
    fittingPriorities_[1] = verticalPriority;
    built_ = false;
    rightToLeft_ = false;
    solver_.reset();
    nodes_.clear();
    recent_ = {};
    nodeBlocks_.clear();
    freeNodes_.clear();
    variableNodes_.clear();
    laterVariableNodes_.clear();
    arrangements_.clear();
    contentWidths_.clear();
    contentHeights_.clear();
    entries_.clear();
    leftOut_.clear();
    records_.clear();
    states_.clear();
    freeRecords_.clear();
    sources_.clear();
    polled_.clear();
    dirty_.clear();
    leaving_.clear();
    recheck_.clear();
    restack_.clear();
    collected_ = 0;
    entrySerial_ = 0;
}

template <typename Map>
void LayoutEngine::settle(Map& map) {
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> kept;
    kept.reserve(map.size());
    for (auto& [key, value] : map)
        kept.emplace_back(key, std::move(value));
    map.clear();
    for (auto& [key, value] : kept)
        map.emplace(key, std::move(value));
}

void LayoutEngine::renameVariables() {
    std::vector<cassowary::Variable*> held;
    for (const auto& [view, node] : nodes_) {
        if (ViewVariables& variables = node->variables; variables.x) {
            for (auto* variable : {&variables.x, &variables.y, &variables.width, &variables.height})
                held.push_back(variable);
        }
    }
    for (auto* sizes : {&contentWidths_, &contentHeights_}) {
        for (auto& [view, variable] : *sizes)
            held.push_back(&variable);
    }
    for (auto& [key, entry] : entries_) {
        for (auto& term : entry.constraint.expression.terms)
            held.push_back(&term.variable);
    }
    std::sort(held.begin(), held.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    cassowary::Variable was, now;
    for (auto* variable : held) {
        if (variable->id != was.id) {
            was = *variable;
            now = solver_.makeVariable();
        }
        *variable = now;
    }
    variableNodes_.clear();
    laterVariableNodes_.clear();
    for (const auto& [view, node] : nodes_) {
        if (const ViewVariables& variables = node->variables; variables.x) {
            for (const auto variable :
                 {variables.x, variables.y, variables.width, variables.height})
                setVariableNode(variable, node);
        }
    }
}

void LayoutEngine::rebuildSolver() {
    // The solver starts its names again, and what stays is named anew in the same order: the
    // tables by name stay as large as the tree is now, however many screens came and went, and
    // the solver meets the same problem as before.
    solver_.restart();
    renameVariables();
    std::vector<std::pair<std::uint64_t, Entry*>> order;
    order.reserve(entries_.size());
    for (auto& [key, entry] : entries_) {
        entry.id.reset();
        // What conflicted stays left out, and is tried again as before.
        if (!leftOut_.contains(key))
            order.emplace_back(entry.serial, &entry);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [serial, entry] : order) {
        try {
            entry->id = solver_.add(entry->constraint);
        } catch (const cassowary::RequiredConflict&) {
        }
    }
    for (auto& [key, entry] : entries_) {
        if (!entry.id)
            leftOut_.insert(key);
    }
    // Every placed view is looked at again: a variable no constraint holds now is 0.
    for (const auto& [view, node] : nodes_) {
        if (node->placed)
            recheck_.push_back(view);
    }
}

void LayoutEngine::apply(std::vector<Wanted>& wanted, const std::vector<std::uint32_t>& records,
                         const std::vector<std::size_t>& wantedEnds,
                         const std::vector<std::pair<std::size_t, SourceState>>& before) {
    // A source's entries are the tags it made last: one new to the engine has none to keep or to
    // take out.
    boost::unordered_flat_set<Key, KeyHash> kept;
    for (const auto& [i, state] : before) {
        for (std::size_t w = i == 0 ? 0 : wantedEnds[i - 1]; w < wantedEnds[i]; ++w) {
            const Wanted& want = wanted[w];
            const auto found = entries_.find(Key{want.owner, want.tag});
            if (found != entries_.end() && sameShape(found->second.constraint, want.constraint))
                kept.insert(found->first);
        }
    }
    // What is new grows no table on its way in. A table only grows here: asked to hold fewer
    // than it has room for, boost's would move into smaller storage, and the next long form
    // back into larger.
    if (const std::size_t size = entries_.size() + wanted.size() - kept.size();
        size > entries_.max_load())
        entries_.reserve(size);
    solver_.reserve(wanted.size() - kept.size());
    // What is no longer asked for (or changed shape) leaves first, so that a replacement does
    // not meet the constraint it replaces.
    for (const auto& [i, state] : before) {
        const void* owner = records_[records[i]].source.owner;
        for (const auto tag : state.tags) {
            if (!kept.contains(Key{owner, tag}))
                removeEntry(owner, tag);
        }
    }
    // A change that conflicts may only conflict with constants still waiting for their own
    // change in this update (a row that widens before the view holding it does): it is tried
    // again once the others are in, for as long as that helps.
    struct Failure {
        Key key;
        double constant;
        const Wanted* want;  // null for an entry left out before and asked for as it was
        std::vector<cassowary::ConstraintId> blocking;
        bool reported;  // left out before, with this constant
    };
    std::vector<Failure> failures;
    bool changed = false;
    const auto change = [this](Entry& entry, double constant,
                               std::vector<cassowary::ConstraintId>& blocking) {
        try {
            if (entry.id) {
                solver_.setConstant(*entry.id, constant);
            } else if (constant == entry.constraint.expression.constant) {
                entry.id = solver_.add(entry.constraint);
            } else {
                cassowary::Constraint constraint = entry.constraint;
                constraint.expression.constant = constant;
                entry.id = solver_.add(constraint);
            }
        } catch (const cassowary::RequiredConflict& conflict) {
            blocking = conflict.constraints();
            return false;
        }
        entry.constraint.expression.constant = constant;
        return true;
    };
    // Only what was left out before is looked for among what was asked.
    const bool retry = !leftOut_.empty();
    boost::unordered_flat_set<Key, KeyHash> asked;
    if (retry)
        asked.reserve(wanted.size());
    for (auto& want : wanted) {
        const Key key{want.owner, want.tag};
        if (retry)
            asked.insert(key);
        const double constant = want.constraint.expression.constant;
        if (!kept.empty() && kept.contains(key)) {
            Entry& entry = entries_.at(key);
            entry.source = want.source;
            if (constant == entry.constraint.expression.constant) {
                if (!entry.id)
                    failures.push_back({key, constant, &want, {}, true});
                continue;
            }
            changed = true;
            std::vector<cassowary::ConstraintId> blocking;
            if (!change(entry, constant, blocking))
                failures.push_back({key, constant, &want, std::move(blocking), false});
            continue;
        }
        changed = true;
        // What a failure reports of `want` is its owner, tag and source: the constraint moves.
        // Filled in place: the constraint moves once.
        Entry& entry = entries_[key];
        entry.constraint = std::move(want.constraint);
        entry.id.reset();
        entry.source = want.source;
        entry.serial = ++entrySerial_;
        std::vector<cassowary::ConstraintId> blocking;
        const bool added = change(entry, constant, blocking);
        if (!added)
            failures.push_back({key, constant, &want, std::move(blocking), false});
    }
    // Entries left out before, whose sources did not change, are tried again too.
    for (const Key& key : leftOut_) {
        if (!asked.contains(key))
            failures.push_back(
                {key, entries_.at(key).constraint.expression.constant, nullptr, {}, true});
    }
    for (bool progress = changed; progress && !failures.empty();) {
        progress = false;
        std::erase_if(failures, [&](Failure& failure) {
            const bool held = change(entries_.at(failure.key), failure.constant, failure.blocking);
            progress = progress || held;
            return held;
        });
    }
    leftOut_.clear();
    // What still conflicts is left out, and told once, until its constant changes.
    for (const auto& failure : failures) {
        Entry& entry = entries_.at(failure.key);
        if (entry.id) {
            solver_.remove(*entry.id);
            entry.id.reset();
        }
        entry.constraint.expression.constant = failure.constant;
        leftOut_.insert(failure.key);
        if (!failure.reported)
            report(*failure.want, failure.blocking);
    }
}

void LayoutEngine::report(const Wanted& wanted,
                          const std::vector<cassowary::ConstraintId>& blocking) const {
    const auto describe = [](const void* owner, std::uint32_t tag,
                             const NSLayoutConstraint* source) -> std::string {
        if (source)
            return source->description();
        const auto* view = static_cast<const UIView*>(owner);
        switch (tag) {
            case widthAtLeastIntrinsic:
            case widthAtMostIntrinsic:
                return view->kind() + ".width (intrinsic content size)";
            case heightAtLeastIntrinsic:
            case heightAtMostIntrinsic:
                return view->kind() + ".height (intrinsic content size)";
            case fittingWidth:
            case fittingHeight:
                return view->kind() + " (fitting size)";
            default:
                return view->kind() + " (stack view arrangement)";
        }
    };
    std::string others;
    for (const auto id : blocking) {
        for (const auto& [key, entry] : entries_) {
            if (entry.id == id) {
                others += (others.empty() ? "" : "; ") + describe(key.owner, key.tag, entry.source);
                break;
            }
        }
    }
    os_log_with_type(
        constraintsLog(), OSLogType::error,
        fmt::format("Unable to satisfy the required constraint {}: it conflicts with {}. The "
                    "constraint is left out until it changes.",
                    describe(wanted.owner, wanted.tag, wanted.source),
                    others.empty() ? "the required constraints of its views" : others));
}

void LayoutEngine::updateReads(std::uint32_t source, const SourceState& before,
                               const SourceState& after) {
    if (before.reads.empty()) {
        for (const Read& read : after.reads)
            read.node->dependents.push_back(source);
        return;
    }
    // Reads come in the order they were met: sorted only for a source worked out again.
    auto was = before.reads, now = after.reads;
    std::sort(was.begin(), was.end());
    std::sort(now.begin(), now.end());
    boost::container::small_vector<Read, 8> gone, added;
    std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(added));
    for (const Read& read : gone) {
        // A view that left took what read it: its node may be another view's by now.
        if (read.node->stamp != read.stamp)
            continue;
        auto& sources = read.node->dependents;
        sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
    }
    for (const Read& read : added)
        read.node->dependents.push_back(source);
}

bool LayoutEngine::guidesMoved(const SourceState& state) const {
    for (const auto& read : state.guides) {
        if (!node(read.owner))
            return true;
        GuideRead now = read;
        if (read.kind == static_cast<int>(UILayoutGuide::Kind::keyboard))
            now.height = keyboardCoverage(*read.owner);
        else
            now.insets = read.owner->safeAreaInsets();
        if (!(now == read))
            return true;
    }
    return false;
}

bool LayoutEngine::update() {
    veltra::checkOnMainThread();
    if (!built_)
        build();
    const bool rightToLeft = UIApplication::shared()->userInterfaceLayoutDirection() ==
                             UIUserInterfaceLayoutDirection::rightToLeft;
    if (rightToLeft != rightToLeft_) {
        rightToLeft_ = rightToLeft;
        for (std::uint32_t index = 0; index < records_.size(); ++index) {
            if (records_[index].collected && !records_[index].leaving)
                markRecordDirty(index);
        }
    }
    // Safe areas and the keyboard come from the frames around them, not from one view.
    std::erase_if(polled_, [this](std::uint32_t index) {
        SourceRecord& record = records_[index];
        const SourceState& state = states_[index];
        if (state.guides.empty()) {
            record.polled = false;
            return true;
        }
        if (!record.leaving && guidesMoved(state))
            markRecordDirty(index);
        return false;
    });
    // The constraints of what left go first. When most of the tree left (a screen closed), the
    // solver is made anew with what stays rather than taken apart one constraint at a time.
    std::size_t leavingEntries = 0;
    for (const std::uint32_t index : leaving_) {
        if (records_[index].leaving)
            leavingEntries += states_[index].tags.size();
    }
    const bool rebuild = leavingEntries > rebuildThreshold && 2 * leavingEntries > entries_.size();
    Scratch scratch = std::move(scratch_);
    std::vector<std::uint32_t>& marked = scratch.marked;
    marked.swap(leaving_);
    for (const std::uint32_t index : marked) {
        const SourceRecord& record = records_[index];
        if (!record.leaving) {
            if (record.source.owner && !record.collected && !record.dirty)
                freeRecord(index);
            continue;
        }
        const void* owner = record.source.owner;
        const SourceState& state = states_[index];
        for (const auto tag : state.tags) {
            if (rebuild) {
                leftOut_.erase(Key{owner, tag});
                entries_.erase(Key{owner, tag});
            } else {
                removeEntry(owner, tag);
            }
        }
        updateReads(index, state, {});
        freeRecord(index);
    }
    marked.clear();
    if (rebuild) {
        settle(entries_);
        settle(sources_);
        settle(nodes_);
        rebuildSolver();
    }
    // Layout constraints in the order they were activated, then the intrinsic sizes, then the
    // rest, each in the order they changed, as a collection of the whole tree would meet them.
    auto& byActivation = scratch.byActivation;
    auto& sources = scratch.sources;
    auto& others = scratch.others;
    marked.swap(dirty_);
    for (const std::uint32_t index : marked) {
        SourceRecord& record = records_[index];
        if (!record.dirty)
            continue;
        record.dirty = false;
        switch (record.source.kind) {
            case SourceKind::constraint:
                byActivation.emplace_back(
                    static_cast<const NSLayoutConstraint*>(record.source.owner)->activationSerial(),
                    index);
                break;
            case SourceKind::intrinsic:
                sources.push_back(index);
                break;
            case SourceKind::stack:
            case SourceKind::fitting:
                others.push_back(index);
                break;
        }
    }
    // The serials are read once, not on each comparison; no two are the same, and mostly they
    // come in order already.
    if (std::is_sorted(byActivation.begin(), byActivation.end())) {
        sources.insert(sources.begin(), byActivation.size(), 0);
        std::transform(byActivation.begin(), byActivation.end(), sources.begin(),
                       [](const auto& pair) { return pair.second; });
    } else {
        sources.insert(sources.begin(), byActivation.size(), 0);
        sortedBySerial(byActivation, sources);
    }
    sources.insert(sources.end(), others.begin(), others.end());
    // What a source asks for now is collected into its record; one worked out before keeps
    // what it made last beside it.
    auto& before = scratch.before;
    auto& wanted = scratch.wanted;
    auto& wantedEnds = scratch.wantedEnds;
    wantedEnds.resize(sources.size());
    // Most sources make one or two constraints.
    wanted.reserve(2 * sources.size());
    // What it reads and whether it made anything are noted while its state is at hand: a pass
    // after apply() would meet a long form's states again once the caches had let them go.
    // Nothing on the way reads the views' dependents.
    auto& emptied = scratch.emptied;
    const SourceState none;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::uint32_t index = sources[i];
        SourceRecord& record = records_[index];
        SourceState& state = states_[index];
        const bool worked = record.collected;
        if (worked) {
            before.emplace_back(i, std::move(state));
            state = SourceState{};
        }
        collect(record.source, wanted, state);
        wantedEnds[i] = wanted.size();
        updateReads(index, worked ? before.back().second : none, state);
        if (state.tags.empty() && state.reads.empty()) {
            emptied.push_back(index);
            continue;
        }
        record.collected = true;
        if (!state.guides.empty() && !record.polled) {
            record.polled = true;
            polled_.push_back(index);
        }
    }
    collected_ += sources.size();
    apply(wanted, sources, wantedEnds, before);
    for (const std::uint32_t index : emptied) {
        // Marked again while it was worked out (a size measured on the way): it waits as one
        // not worked out yet.
        if (records_[index].dirty)
            records_[index].collected = false;
        else
            freeRecord(index);
    }
    scratch.clear();
    scratch_ = std::move(scratch);

    bool moved = false;
    placeFrames(moved);
    if (fitting_)
        return moved;
    // A scroll view that left the tree went with its variables: only views still in it are here.
    for (auto& [view, width] : contentWidths_) {
        auto* scrollView = dynamic_cast<UIScrollView*>(const_cast<UIView*>(view));
        if (!scrollView)
            continue;
        CGSize size = scrollView->contentSize();
        size.width = std::round(solver_.value(width) * 2) / 2;
        if (const auto height = contentHeights_.find(view); height != contentHeights_.end())
            size.height = std::round(solver_.value(height->second) * 2) / 2;
        if (size != scrollView->contentSize())
            scrollView->setContentSize(size);
    }
    for (auto& [view, height] : contentHeights_) {
        auto* scrollView = dynamic_cast<UIScrollView*>(const_cast<UIView*>(view));
        if (!scrollView || contentWidths_.contains(view))
            continue;
        CGSize size = scrollView->contentSize();
        size.height = std::round(solver_.value(height) * 2) / 2;
        if (size != scrollView->contentSize())
            scrollView->setContentSize(size);
    }
    return moved;
}

void LayoutEngine::placeFrames(bool& moved) {
    // The views whose variables the solution moved, and those whose frames were set since. In a
    // stack that sums, a height that moved moves the tops of the views below it too.
    std::vector<const Node*> views;
    const std::uint64_t placing = ++placings_;
    struct Stacked {
        std::size_t from;                 // the first view whose top moved
        std::vector<std::size_t> others;  // views whose own edges moved
    };
    std::vector<const Node*> stacks;
    boost::unordered_flat_map<const Node*, Stacked> stacked;
    const auto noteStack = [&](const Node& stack, std::size_t from) -> Stacked& {
        const auto [entry, added] = stacked.try_emplace(&stack, Stacked{from, {}});
        if (added)
            stacks.push_back(&stack);
        entry->second.from = std::min(entry->second.from, from);
        return entry->second;
    };
    // `height`: the variable that moved is the view's height.
    const auto note = [&](const Node* found, bool height) {
        if (!found || !found->placed)
            return;
        if (found->parent && found->parent->stack) {
            const Arrangement& arrangement = arrangementOf(*found->parent);
            if (const auto at = arrangement.find(*found)) {
                const std::size_t index = *at;
                // A height the solver went over without moving it moves no top below it.
                const auto& tops = arrangement.tops;
                const bool moves =
                    height &&
                    (tops.size() != arrangement.views.size() || index + 1 >= tops.size() ||
                     tops[index] + solver_.value(variablesOf(*found).height) +
                             arrangement.spacing !=
                         tops[index + 1]);
                noteStack(*found->parent, moves ? index + 1 : SIZE_MAX).others.push_back(index);
                return;
            }
        }
        if (found->notedIn != placing) {
            found->notedIn = placing;
            views.push_back(found);
        }
    };
    for (const auto variable : solver_.takeChangedVariables()) {
        if (const Node* found = variableNode(variable))
            note(found, variable == found->variables.height);
    }
    for (const UIView* view : std::exchange(recheck_, {}))
        note(node(view), false);
    // A stack whose arrangement changed places all its views again, hidden ones by their
    // variables.
    for (const UIView* view : std::exchange(restack_, {})) {
        const Node* stack = node(view);
        if (!stack || !stack->stack)
            continue;
        if (arrangementOf(*stack).sums)
            noteStack(*stack, 0);
        for (const auto& arranged : static_cast<const UIStackView*>(view)->arrangedSubviews()) {
            if (arranged->isHidden())
                note(node(arranged.get()), false);
        }
    }
    for (const Node* found : views)
        place(*found, solver_.value(variablesOf(*found).y), moved);
    for (const Node* stack : stacks) {
        Arrangement& arrangement = *stack->arrangement;
        const Stacked& changed = stacked.at(stack);
        const std::size_t count = arrangement.views.size();
        std::size_t from = changed.from;
        if (arrangement.tops.size() != count) {
            arrangement.tops.assign(count, 0);
            from = 0;
        }
        for (std::size_t i = from; i < count; ++i) {
            arrangement.tops[i] =
                i == 0 ? arrangement.start
                       : arrangement.tops[i - 1] +
                             solver_.value(variablesOf(*arrangement.views[i - 1]).height) +
                             arrangement.spacing;
            place(*arrangement.views[i], arrangement.tops[i], moved);
        }
        for (const std::size_t i : changed.others) {
            if (i < from)
                place(*arrangement.views[i], arrangement.tops[i], moved);
        }
    }
}

void LayoutEngine::place(const Node& node, CGFloat top, bool& moved) {
    const auto& variables = variablesOf(node);
    const CGRect frame =
        pixelAligned(solver_.value(variables.x), top, solver_.value(variables.width),
                     solver_.value(variables.height));
    node.solved = frame;
    if (frame != node.view->frame()) {
        moved = true;
        // A fitting engine only measures: the tree is left as it is. A superview is told once
        // in a placing (telling it again changes nothing).
        if (!fitting_ && node.parent->toldIn != placings_) {
            node.parent->toldIn = placings_;
            node.parent->view->setNeedsLayout();
        }
    }
}

std::optional<CGRect> LayoutEngine::frame(const UIView& view) const {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    return found ? found->solved : std::nullopt;
}

CGSize LayoutEngine::fittingSize() const {
    veltra::checkOnMainThread();
    const Node* found = node(root_);
    if (!found || !found->variables.x)
        return root_->frame().size;
    return {std::ceil(solver_.value(found->variables.width) * 2) / 2,
            std::ceil(solver_.value(found->variables.height) * 2) / 2};
}
