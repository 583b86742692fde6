// The layout engine's bookkeeping: the views it follows (joining and leaving the tree, their
// variables), the records of its sources and which of them a change makes dirty.
#include "Platform/UIKit/LayoutEngine.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UIView.h"

// Only a persistent engine writes itself into its views' treeEngine_, so only such an engine
// clears it here; another engine's mark on the same views is left alone. The loop writes through
// the node's view pointer, so a view must be taken out by leave before it is destroyed.
LayoutEngine::~LayoutEngine() {
    veltra::checkOnMainThread();
    if (!persistent())
        return;
    for (const auto& [view, node] : nodes_)
        node->view->treeEngine_ = nullptr;
}

// A hit goes to the front of the two-entry recent_ and the older entry drops off. A miss is not
// remembered, so a view that joins later is not hidden by an old null.
const LayoutEngine::Node* LayoutEngine::findNode(const UIView* view) const {
    const auto found = nodes_.find(view);
    if (found == nodes_.end())
        return nullptr;
    recent_[1] = recent_[0];
    recent_[0] = {view, found->second};
    return found->second;
}

LayoutEngine::ViewVariables& LayoutEngine::variablesFor(const UIView& view) {
    const Node* found = node(&view);
    veltra::precondition(found != nullptr, "only a view of the tree has variables");
    variablesOf(*found);
    return found->variables;
}

// Each new variable is also mapped back to its node, so that variableNode can tell which view a
// solver variable belongs to.
void LayoutEngine::newVariables(const Node& node) {
    node.variables = {solver_.makeVariable(), solver_.makeVariable(), solver_.makeVariable(),
                      solver_.makeVariable()};
    for (const auto variable :
         {node.variables.x, node.variables.y, node.variables.width, node.variables.height})
        setVariableNode(variable, &node);
}

// Ids below denseVariables index a vector and higher ones go to a map, which bounds the vector's
// size. A null node clears the mapping.
void LayoutEngine::setVariableNode(cassowary::Variable variable, const Node* node) {
    const std::uint32_t id = variable.id;
    if (id >= denseVariables) [[unlikely]] {
        if (node)
            laterVariableNodes_[id] = node;
        else
            laterVariableNodes_.erase(id);
        return;
    }
    if (id >= variableNodes_.size()) {
        if (!node)
            return;
        // Growth at least doubles, so ids that rise one by one don't resize each time: with 8
        // slots, id 8 gives 16 and id 40 gives 41. The cap still leaves room, since id is below
        // denseVariables here.
        variableNodes_.resize(std::min<std::size_t>(
            std::max<std::size_t>(id + 1, 2 * variableNodes_.size()), denseVariables));
    }
    variableNodes_[id] = node;
}

// Gives null for a variable that no node registered, such as those contentVariable makes, so
// callers must expect it.
const LayoutEngine::Node* LayoutEngine::variableNode(cassowary::Variable variable) const {
    const std::uint32_t id = variable.id;
    if (id >= denseVariables) [[unlikely]] {
        const auto found = laterVariableNodes_.find(id);
        return found == laterVariableNodes_.end() ? nullptr : found->second;
    }
    return id < variableNodes_.size() ? variableNodes_[id] : nullptr;
}

// The variable is made on first request and stays the same for that scroll view and axis until
// leave erases it.
cassowary::Variable LayoutEngine::contentVariable(const UIView& scrollView, bool horizontal) {
    auto& map = horizontal ? contentWidths_ : contentHeights_;
    auto found = map.find(&scrollView);
    if (found == map.end())
        found = map.emplace(&scrollView, solver_.makeVariable()).first;
    return found->second;
}

// The tree.

void LayoutEngine::build() {
    // Until this is set constraintChanged drops what it is told. Nothing is lost by that, because
    // join marks the constraints of each view it meets.
    built_ = true;
    rightToLeft_ = UIApplication::shared()->userInterfaceLayoutDirection() ==
                   UIUserInterfaceLayoutDirection::rightToLeft;
    join(*root_, nullptr);
    if (fitting_)
        markDirty({root_, SourceKind::fitting});
}

void LayoutEngine::join(UIView& view, Node* parent) {
    // Depth first, each view before its subviews, as the constraints were once collected.
    // A cell joining holds a few levels of a few views: those wait in place.
    boost::container::small_vector<std::pair<UIView*, Node*>, 16> pending{{&view, parent}};
    while (!pending.empty()) {
        // Copied out rather than referenced, since pop_back destroys the element.
        auto [current, above] = pending.back();
        pending.pop_back();
        auto [found, made] = nodes_.try_emplace(current, nullptr);
        if (made) {
            // Nodes are known by address in nodes_, in parent links and in the variable table. One
            // is taken from freeNodes_ only after leave has cut it out of these.
            if (freeNodes_.empty()) {
                found->second = &nodeBlocks_[nodeBlocks_.add()];
            } else {
                found->second = freeNodes_.back();
                freeNodes_.pop_back();
            }
        }
        Node& added = *found->second;
        // The root has no parent, so its depth is 0 and it never counts as placed; its subviews
        // get depth 1, theirs 2. viewPlacementChanged must use the same rule for placed.
        Node joined{current,
                    above,
                    above ? above->depth + 1 : 0,
                    above && !current->translatesAutoresizingMaskIntoConstraints(),
                    current->asStackView() != nullptr,
                    current->asScrollView() != nullptr};
        if (made) {
            // Stamps rise in joining order, so a new parent has a lower stamp than the subviews
            // that join after it.
            joined.stamp = ++joins_;
        } else {
            // A view met again is the node it was: read by what read it, with its variables,
            // its arrangement and the frame it was given.
            joined.stamp = added.stamp;
            joined.dependents = std::move(added.dependents);
            joined.variables = added.variables;
            joined.arrangement = added.arrangement;
            joined.solved = added.solved;
        }
        // Assigned in place, so pointers already held to this node stay good. What must survive
        // was moved into joined above, before this overwrites it.
        added = std::move(joined);
        if (persistent())
            current->treeEngine_ = this;
        if (added.placed)
            recheck_.push_back(current);
        markDirty(added, SourceKind::intrinsic);
        if (added.stack)
            markDirty(added, SourceKind::stack);
        if (above && above->stack)
            arrangementMoved(*above);
        for (const void* item : current->layoutItems()) {
            if (!item)
                continue;
            NSLayoutConstraint::forEachConstraintOf(
                item, [this](const NSLayoutConstraint& c) { markDirty(c); });
        }
        const auto& subviews = current->subviews();
        // Pushed last to first because the stack pops from its end: for subviews A and B, A and
        // all below it are joined before B.
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
            pending.emplace_back(it->get(), &added);
    }
}

void LayoutEngine::leave(UIView& view) {
    // Done while the node still exists: the parent stack's cached arrangement may point at this
    // node, and marking it stale has it rebuilt before it is used again.
    if (const Node* left = node(&view); left && left->parent && left->parent->stack)
        arrangementMoved(*left->parent);
    std::vector<UIView*> pending{&view};
    std::vector<UIView*> gone;
    while (!pending.empty()) {
        UIView* current = pending.back();
        pending.pop_back();
        // A view that is not followed is skipped along with everything below it.
        if (!node(current))
            continue;
        gone.push_back(current);
        for (const void* item : current->layoutItems()) {
            if (!item)
                continue;
            NSLayoutConstraint::forEachConstraintOf(item, [this](const NSLayoutConstraint& c) {
                markLeaving({&c, SourceKind::constraint});
            });
        }
        markLeaving({current, SourceKind::intrinsic});
        markLeaving({current, SourceKind::stack});
        for (const auto& subview : current->subviews())
            pending.push_back(subview.get());
    }
    // What stays and read the views that go (a stack they were arranged in) is made again.
    for (const UIView* current : gone)
        markDependentsDirty(*node(current));
    for (UIView* current : gone) {
        if (const auto found = nodes_.find(current); found != nodes_.end()) {
            // A node whose variables were never made has nothing in the variable table to clear.
            if (const ViewVariables& variables = found->second->variables; variables.x) {
                for (const auto variable :
                     {variables.x, variables.y, variables.width, variables.height})
                    setVariableNode(variable, nullptr);
            }
            found->second->dependents.clear();
            freeNodes_.push_back(found->second);
            nodes_.erase(found);
            // recent_ may still name the freed node, which join can hand to another view; a lookup
            // would then answer with the wrong one.
            recent_ = {};
        }
        if (persistent())
            current->treeEngine_ = nullptr;
        // These maps are keyed by address, so an entry left behind would be taken up by a later
        // view allocated at the same place.
        contentWidths_.erase(current);
        contentHeights_.erase(current);
        arrangements_.erase(current);
    }
}

void LayoutEngine::subtreeDidJoin(UIView& view) {
    veltra::checkOnMainThread();
    const auto parent = view.superview();
    // Nothing happens if the superview is not followed, or if the view already is, so a repeated
    // call does no harm.
    if (Node* above = node(parent.get()); above && !node(&view))
        join(view, above);
}

void LayoutEngine::subtreeWillLeave(UIView& view) {
    veltra::checkOnMainThread();
    // The walk goes through view.subviews(), so this has to be called while the subtree still
    // hangs below the view.
    leave(view);
}

std::uint32_t LayoutEngine::recordOf(Source source) {
    const auto [found, added] = sources_.try_emplace(source, 0);
    if (!added)
        return found->second;
    std::uint32_t index;
    if (freeRecords_.empty()) {
        // records_ and states_ grow together, so one index serves both.
        index = records_.add();
        states_.add();
    } else {
        index = freeRecords_.back();
        freeRecords_.pop_back();
    }
    records_[index].source = source;
    found->second = index;
    return index;
}

// Only once nothing names the record: its reads are no one's dependents any more and no list
// of the update holds it still marked.
void LayoutEngine::freeRecord(std::uint32_t index) {
    SourceRecord& record = records_[index];
    // The key is read from the record, so this must come before source is reset below.
    sources_.erase(record.source);
    if (record.polled)
        std::erase(polled_, index);
    // Emptied rather than made anew: what it holds in place stays where it is.
    record.source = Source{nullptr, SourceKind::constraint};
    record.dirty = record.leaving = record.collected = record.polled = false;
    SourceState& state = states_[index];
    state.tags.clear();
    state.reads.clear();
    state.guides.clear();
    freeRecords_.push_back(index);
}

void LayoutEngine::markDirty(Source source) {
    markRecordDirty(recordOf(source));
}

void LayoutEngine::markDependentsDirty(const Node& node) {
    for (const std::uint32_t index : node.dependents) {
        // A source whose owner left is only removed.
        SourceRecord& record = records_[index];
        // The dirty flag keeps an index from being queued again while it is still marked.
        if (!record.leaving && !record.dirty) {
            record.dirty = true;
            dirty_.push_back(index);
        }
    }
}

void LayoutEngine::markLeaving(Source source) {
    // Looked up without recordOf, so that a source never seen does not get a record just to be
    // removed.
    const auto found = sources_.find(source);
    if (found == sources_.end())
        return;
    SourceRecord& record = records_[found->second];
    // Cleared even if the record is already leaving, so removal wins over an earlier change. Its
    // index is not taken out of dirty_ here; the flag is what tells.
    record.dirty = false;
    if (record.leaving)
        return;
    // One never worked out has nothing to take out: only its record goes.
    if (record.collected)
        record.leaving = true;
    leaving_.push_back(found->second);
}

void LayoutEngine::viewNeedsLayout(const UIView& view) {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    if (!found)
        return;
    markDirty(*found, SourceKind::intrinsic);
    // A proportional stack shares its length by its views' intrinsic sizes.
    if (found->parent) {
        // With intrinsic lengths of 100 and 200 the views share 1:2; if the first grows to 200
        // they share 1:1, so its sibling changes too.
        if (const auto* stack = found->parent->view->asStackView();
            stack && stack->distribution() == UIStackViewDistribution::fillProportionally)
            markDirty(*found->parent, SourceKind::stack);
    }
}

void LayoutEngine::viewFrameChanged(const UIView& view, CGRect old) {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    if (!found)
        return;
    // A view that is not placed keeps its own frame, which other sources may have read, so those
    // are worked out again. A placed view is only queued for a recheck.
    if (found->placed)
        recheck_.push_back(&view);
    else
        markDependentsDirty(*found);
    // A label that wraps asks for the height of its new width.
    if (old.size != view.frame().size && view.intrinsicContentSizeFollowsFrame())
        markDirty(*found, SourceKind::intrinsic);
}

void LayoutEngine::viewPlacementChanged(const UIView& view) {
    veltra::checkOnMainThread();
    Node* found = node(&view);
    if (!found)
        return;
    // A stack's margins, or whether an arranged view is placed, move its arrangement.
    if (found->stack)
        arrangementMoved(*found);
    if (found->parent && found->parent->stack)
        arrangementMoved(*found->parent);
    const bool placed = found->parent && !view.translatesAutoresizingMaskIntoConstraints();
    // Once the view is no longer placed its solved frame is dropped, so that it isn't taken for
    // current if the view is placed again.
    if (placed != found->placed) {
        found->placed = placed;
        if (placed)
            recheck_.push_back(&view);
        else
            found->solved.reset();
        markDirty(*found, SourceKind::intrinsic);
    }
    markDependentsDirty(*found);
}

void LayoutEngine::viewHiddenChanged(const UIView& view) {
    veltra::checkOnMainThread();
    const Node* found = node(&view);
    // arrangementOf leaves hidden views out, so hiding one changes the positions of those after
    // it. Outside a stack nothing is marked.
    if (found && found->parent && found->parent->stack)
        arrangementMoved(*found->parent);
}

void LayoutEngine::arrangementChanged(const UIView& stack) {
    veltra::checkOnMainThread();
    if (const Node* found = node(&stack); found && found->stack)
        arrangementMoved(*found);
}

void LayoutEngine::arrangementMoved(const Node& stack) {
    if (stack.arrangement)
        stack.arrangement->stale = true;
    // Keeps each stack in restack_ once, however many of its views change.
    if (std::find(restack_.begin(), restack_.end(), stack.view) == restack_.end())
        restack_.push_back(stack.view);
    markDirty(stack, SourceKind::stack);
    // What summed the tops of its views is worked out again.
    markDependentsDirty(stack);
}

LayoutEngine::Arrangement& LayoutEngine::arrangementOf(const Node& stackNode) {
    if (!stackNode.arrangement)
        stackNode.arrangement = &arrangements_[stackNode.view];
    Arrangement& arrangement = *stackNode.arrangement;
    if (!arrangement.stale)
        return arrangement;
    // Reset in place, so the pointer held by the node still leads to it.
    arrangement = Arrangement{};
    arrangement.stale = false;
    const auto& stack = static_cast<const UIStackView&>(*stackNode.view);
    const auto distribution = stack.distribution();
    // Only vertical stacks with one of these three distributions are summed; for others the list
    // of views stays empty.
    arrangement.sums = stack.axis() == UILayoutConstraintAxis::vertical &&
                       (distribution == UIStackViewDistribution::fill ||
                        distribution == UIStackViewDistribution::fillEqually ||
                        distribution == UIStackViewDistribution::fillProportionally);
    if (!arrangement.sums)
        return arrangement;
    for (const auto& view : stack.arrangedSubviews()) {
        if (view->isHidden())
            continue;
        const Node* arranged = node(view.get());
        // A view that keeps its own frame is chained by constraints, as the platform does.
        if (!arranged || !arranged->placed) {
            arrangement.sums = false;
            break;
        }
        // The index counts visible views only: with A, a hidden B and C, A gets 0 and C gets 1.
        arranged->arrangedAt = arrangement.views.size();
        arrangement.views.push_back(arranged);
    }
    // One unplaced view rules out summing for the whole stack, so the views gathered before it are
    // dropped rather than left as a partial list.
    if (!arrangement.sums) {
        arrangement.views.clear();
        return arrangement;
    }
    arrangement.start = stack.isLayoutMarginsRelativeArrangement() ? stack.layoutMargins().top : 0;
    arrangement.spacing = stack.spacing();
    return arrangement;
}

void LayoutEngine::constraintChanged(const NSLayoutConstraint& constraint) {
    veltra::checkOnMainThread();
    if (built_)
        markDirty(constraint);
}

void LayoutEngine::constraintDeactivated(const NSLayoutConstraint& constraint) {
    veltra::checkOnMainThread();
    // Needs no check of built_, as markLeaving ignores a constraint that has no record.
    markLeaving({&constraint, SourceKind::constraint});
}

void LayoutEngine::removeEntry(const void* owner, std::uint32_t tag) {
    const auto found = entries_.find(Key{owner, tag});
    if (found == entries_.end())
        return;
    // An entry may have no solver id, and then there is nothing to take out of the solver.
    if (found->second.id)
        solver_.remove(*found->second.id);
    // found->first lives inside the entry, so it must be used before the entry is erased.
    leftOut_.erase(found->first);
    entries_.erase(found);
}
