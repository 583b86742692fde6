#pragma once
// The layout engine of one view tree: it keeps a Cassowary solver in step with the tree's active
// constraints, the intrinsic sizes of its views and the arrangements of its stack views, and gives
// the frames of the views whose layout it owns (those that do not translate their autoresizing
// mask). Each view has four variables, its frame in its superview's coordinates; a view that keeps
// its own frame contributes numbers instead, and a layout guide is its view's rectangle inset.
// The tree tells the engine what changed (views joining and leaving, frames, intrinsic sizes,
// arrangements, constraints activated, deactivated or changed), and an update works out again
// only what those changes touch, changing the solver by the difference: a changed constant or text
// costs a few pivots, whatever the size of the tree, and only the views whose variables moved are
// looked at again. A required constraint that cannot hold is reported once, with the constraints
// it conflicts with, and left out. Main thread only.

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/Cassowary/Solver.h"
#include "Platform/UIKit/NSLayoutConstraint.h"

class UIView;

class LayoutEngine {
  public:
    // Lays out the tree under `root`, whose own frame stays as it is, and follows its changes.
    explicit LayoutEngine(UIView& root);
    // Measures the tree under `root` once: its size is solved too, pulled towards
    // `fittingTarget` at the given priorities. The tree is left as it is.
    LayoutEngine(UIView& root, CGSize fittingTarget, UILayoutPriority horizontalPriority,
                 UILayoutPriority verticalPriority);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Measures the tree under `root` once with a fitting engine of this thread, which forgets
    // everything between measurements but keeps its tables' storage: measuring one row after
    // another asks the heap for no large blocks again. The same as a fresh engine's answer.
    static CGSize measureFitting(UIView& root, CGSize fittingTarget,
                                 UILayoutPriority horizontalPriority,
                                 UILayoutPriority verticalPriority);
    // A fitting engine made as though new for another measurement, its storage kept.
    void resetFitting(UIView& root, CGSize fittingTarget, UILayoutPriority horizontalPriority,
                      UILayoutPriority verticalPriority);

    // Brings the solver in line with the tree and solves. Marks as needing layout the superview
    // of every view whose solved frame differs from its frame, and sets the content size of
    // scroll views whose content the constraints size. True when any solved frame moved.
    bool update();
    // The frame solved for a view the engine places; nothing for other views.
    std::optional<CGRect> frame(const UIView& view) const;
    // In fitting mode, the root's solved size.
    CGSize fittingSize() const;

    // What the solver holds and how much was worked out again, for tests of incrementality.
    std::size_t constraintCount() const { return entries_.size(); }
    std::size_t pivotCount() const { return solver_.pivotCount(); }
    std::uint32_t solverNames() const { return solver_.namesGiven(); }
    // Sources of constraints (a layout constraint, a view's intrinsic size, a stack's
    // arrangement) worked out since the engine was made.
    std::size_t collectedCount() const { return collected_; }

    // What the tree tells its engine (views and constraints of the tree, main thread).
    // The view and its subtree joined a view of the tree / are about to leave it.
    void subtreeDidJoin(UIView& view);
    void subtreeWillLeave(UIView& view);
    // The view's content may ask for another size, or its layout was asked for.
    void viewNeedsLayout(const UIView& view);
    void viewFrameChanged(const UIView& view, CGRect old);
    // Something the constraints around the view read changed: whether it keeps its own frame,
    // its layout margins, its bounds' origin.
    void viewPlacementChanged(const UIView& view);
    void viewHiddenChanged(const UIView& view);
    // A stack view's arrangement (axis, distribution, alignment, spacing, arranged views).
    void arrangementChanged(const UIView& stack);
    // Activated, or its constant or priority changed / deactivated.
    void constraintChanged(const NSLayoutConstraint& constraint);
    void constraintDeactivated(const NSLayoutConstraint& constraint);

  private:
    static constexpr std::uint32_t noRecord = UINT32_MAX;
    // The tags of the constraints the engine makes itself, per owning view; a layout constraint has
    // tag 0.
    enum Tag : std::uint32_t {
        layoutConstraintTag = 0,
        widthAtLeastIntrinsic,
        widthAtMostIntrinsic,
        heightAtLeastIntrinsic,
        heightAtMostIntrinsic,
        fittingWidth,
        fittingHeight,
        stackCanvas,
        stackFirst = 16,  // stack arrangements take tags from here on
    };
    // How much of the view's bottom the keyboard covers; the bottom safe area while it is down.
    static CGFloat keyboardCoverage(const UIView& view);
    struct ViewVariables {
        cassowary::Variable x, y, width, height;
    };
    struct Arrangement;
    // Laid out by what the passes read: a line with what collecting, noting and placing a view
    // read, one with what placing writes, one with what only a change of the tree touches. A
    // long form's nodes outgrow the caches, and each line a pass reads is a miss.
    struct alignas(64) Node {
        UIView* view = nullptr;
        Node* parent = nullptr;
        int depth = 0;
        bool placed = false;
        bool stack = false;   // a UIStackView
        bool scroll = false;  // a UIScrollView
        // The view's variables once asked for (they live as long as the node): building a
        // constraint reads them without a lookup by view.
        mutable ViewVariables variables;
        mutable std::uint64_t readIn = 0;  // the last collection that read it
        // Which view of the engine's life the node is (its place is another view's once the
        // view left).
        std::uint32_t stamp = 0;
        // Where the records of its intrinsic size and its arrangement were last found: a hint,
        // checked before use.
        mutable std::uint32_t intrinsicRecord = noRecord;
        mutable std::uint64_t notedIn = 0;  // the last placing that noted the view
        // What the engine keeps of the view between updates, where the view is found.
        mutable std::optional<CGRect> solved;  // the frame last placed
        // Its place among its stack's views when last arranged: checked against them.
        mutable std::size_t arrangedAt = SIZE_MAX;
        mutable std::uint64_t toldIn = 0;  // the last placing that asked for its layout
        mutable std::uint32_t stackRecord = noRecord;
        mutable Arrangement* arrangement = nullptr;  // a stack's, once asked for
        // The sources whose constraints read the view's placement.
        mutable boost::container::small_vector<std::uint32_t, 8> dependents;
    };
    // A view read by a source, as the node it had then.
    struct Read {
        const Node* node;
        std::uint32_t stamp;
        bool operator==(const Read&) const = default;
        bool operator<(const Read& other) const {
            return node != other.node ? std::less<const Node*>()(node, other.node)
                                      : stamp < other.stamp;
        }
    };
    // A stack view's visible arranged views. A vertical stack that fills its length (the fill
    // distributions) `sums`: the top of each view is the stack's start, the heights above and
    // the spaces between, worked out by the engine rather than chained by constraints, so that
    // no row of the solver holds the heights of every view above one (a long form would make
    // the solver's work grow with the square of its length).
    struct Arrangement {
        bool stale = true;
        bool sums = false;
        std::vector<const Node*> views;
        double start = 0, spacing = 0;
        std::vector<double> tops;  // as last placed; empty until then
        // Where the node is among the views, if it is one of them.
        std::optional<std::size_t> find(const Node& node) const {
            if (node.arrangedAt < views.size() && views[node.arrangedAt] == &node)
                return node.arrangedAt;
            return std::nullopt;
        }
    };
    // What makes constraints: a layout constraint, a view's intrinsic size, a stack view's
    // arrangement, the fitting target.
    enum class SourceKind : std::uint8_t { constraint, intrinsic, stack, fitting };
    struct Source {
        const void* owner = nullptr;
        SourceKind kind = SourceKind::constraint;
        bool operator==(const Source&) const = default;
    };
    struct SourceHash {
        std::size_t operator()(const Source& source) const {
            return std::hash<const void*>()(source.owner) * 7 +
                   static_cast<std::size_t>(source.kind);
        }
    };
    // A guide whose rectangle comes from the tree around it rather than from constraints: read
    // again on each update.
    struct GuideRead {
        const UIView* owner;
        int kind;  // UILayoutGuide::Kind
        UIEdgeInsets insets;
        CGFloat height;
        bool operator==(const GuideRead&) const = default;
    };
    // A source makes a few constraints that read a few views: those live in place.
    struct SourceState {
        boost::container::small_vector<std::uint32_t, 4> tags;  // of the constraints it made last
        // Beside the tags: an update reads both of every source it collected.
        std::vector<GuideRead> guides;
        // The views whose placement they read, once each.
        boost::container::small_vector<Read, 4> reads;
    };
    // What one source asks for; `source` names the layout constraint, if any.
    struct Wanted {
        const void* owner;
        std::uint32_t tag;
        cassowary::Constraint constraint;
        const NSLayoutConstraint* source = nullptr;
    };
    struct Entry {
        cassowary::Constraint constraint;
        std::optional<cassowary::ConstraintId> id;  // nothing while it conflicts
        const NSLayoutConstraint* source = nullptr;
        std::uint64_t serial = 0;  // the order entries were made in
    };
    class Builder;

    // Elements in blocks that stay where they are as more are made; emptied, the blocks stay for
    // the next measurement.
    template <typename T>
    class Blocks {
      public:
        T& operator[](std::uint32_t index) {
            return blocks_[index >> blockShift][index & (blockSize - 1)];
        }
        std::uint32_t size() const { return size_; }
        std::uint32_t add() {
            if (size_ == blocks_.size() * blockSize)
                blocks_.push_back(std::make_unique<T[]>(blockSize));
            return size_++;
        }
        void clear() {
            for (std::uint32_t index = 0; index < size_; ++index)
                (*this)[index] = T{};
            size_ = 0;
        }

      private:
        static constexpr unsigned blockShift = 6;
        static constexpr std::uint32_t blockSize = 1u << blockShift;
        std::vector<std::unique_ptr<T[]>> blocks_;
        std::uint32_t size_ = 0;
    };

    bool persistent() const { return !fitting_; }
    void build();
    void join(UIView& view, Node* parent);
    void leave(UIView& view);
    void markDirty(Source source);
    // The same for a source that keeps where its record was: found again without a lookup.
    void markDirty(const NSLayoutConstraint& constraint) {
        markRecordDirty(recordOf({&constraint, SourceKind::constraint}, constraint.engineRecord_));
    }
    void markDirty(const Node& node, SourceKind kind) {
        markRecordDirty(recordOf({node.view, kind}, kind == SourceKind::stack
                                                        ? node.stackRecord
                                                        : node.intrinsicRecord));
    }
    // Marked as often as its views and constraints are met, each call cheap.
    void markRecordDirty(std::uint32_t index) {
        SourceRecord& record = records_[index];
        record.leaving = false;
        if (!record.dirty) {
            record.dirty = true;
            dirty_.push_back(index);
        }
    }
    void markDependentsDirty(const Node& node);
    void markLeaving(Source source);
    Node* node(const UIView* view) { return const_cast<Node*>(std::as_const(*this).node(view)); }
    // Building a constraint asks for its two items, then for them again: the last two found
    // are at hand without a lookup.
    const Node* node(const UIView* view) const {
        if (recent_[0].first == view)
            return recent_[0].second;
        if (recent_[1].first == view)
            return recent_[1].second;
        return findNode(view);
    }
    const Node* findNode(const UIView* view) const;
    // The source's constraints as the tree asks for them now, and what they read.
    void collect(Source source, std::vector<Wanted>& wanted, SourceState& state);
    // `wanted` holds what each of the records asked for, up to its end in `wantedEnds`; `before`
    // what those worked out before made last, by their place in `records`.
    void apply(std::vector<Wanted>& wanted, const std::vector<std::uint32_t>& records,
               const std::vector<std::size_t>& wantedEnds,
               const std::vector<std::pair<std::size_t, SourceState>>& before);
    void removeEntry(const void* owner, std::uint32_t tag);
    // Adds what stays to a fresh solver, in the order it was first added.
    void rebuildSolver();
    // Gives the variables the engine keeps (its views', its scroll views' content sizes, those
    // its constraints name) the restarted solver's first names, in the order of their old ones.
    void renameVariables();
    void report(const Wanted& wanted, const std::vector<cassowary::ConstraintId>& blocking) const;
    void updateReads(std::uint32_t record, const SourceState& before, const SourceState& after);
    bool guidesMoved(const SourceState& state) const;
    void placeFrames(bool& moved);
    void place(const Node& node, CGFloat top, bool& moved);
    Arrangement& arrangementOf(const Node& stack);
    // The stack's arranged views, their order, visibility or placement changed.
    void arrangementMoved(const Node& stack);
    ViewVariables& variablesFor(const UIView& view);
    // Asked for on nearly every term built and frame placed: made only the first time.
    const ViewVariables& variablesOf(const Node& node) {
        if (!node.variables.x) [[unlikely]]
            newVariables(node);
        return node.variables;
    }
    void newVariables(const Node& node);
    cassowary::Variable contentVariable(const UIView& scrollView, bool horizontal);

    UIView* root_;
    bool fitting_ = false;
    CGSize fittingTarget_;
    UILayoutPriority fittingPriorities_[2] = {};
    bool built_ = false;
    bool rightToLeft_ = false;
    cassowary::Solver solver_;
    // The nodes of the maps below: a fitting engine measuring one row after another reuses its
    // own rather than taking whatever the heap has.
    std::pmr::unsynchronized_pool_resource pool_;
    boost::unordered_flat_map<const UIView*, Node*> nodes_;
    mutable std::array<std::pair<const UIView*, Node*>, 2> recent_{};  // the last nodes found
    Blocks<Node> nodeBlocks_;                                          // node addresses stay put
    std::vector<Node*> freeNodes_;
    // Which view each variable is one of, to find the frames a solution moved: by id in a table
    // for the first ids, an array access on each variable made or moved, and in a map past them
    // (ids are reused only once the solver is made anew, and the table stays bounded).
    std::vector<const Node*> variableNodes_;
    boost::unordered_flat_map<std::uint32_t, const Node*> laterVariableNodes_;
    static constexpr std::uint32_t denseVariables = 1u << 20;
    void setVariableNode(cassowary::Variable variable, const Node* node);
    const Node* variableNode(cassowary::Variable variable) const;
    std::pmr::unordered_map<const UIView*, Arrangement> arrangements_{&pool_};  // addresses stay
    std::pmr::unordered_map<const UIView*, cassowary::Variable> contentWidths_{&pool_};
    std::pmr::unordered_map<const UIView*, cassowary::Variable> contentHeights_{&pool_};
    // What the solver holds, by owner and tag.
    struct Key {
        const void* owner;
        std::uint32_t tag;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<const void*>()(key.owner) * 31 + key.tag;
        }
    };
    boost::unordered_flat_map<Key, Entry, KeyHash> entries_;
    boost::unordered_flat_set<Key, KeyHash> leftOut_;  // entries that conflict, tried again
    // A source the engine knows: made when it is first marked, its state kept once an update
    // worked it out. The lists below name records by their place in `records_`.
    struct SourceRecord {
        Source source;  // no owner while the record is free
        // Beside the source, where the passes over the marked ones read them.
        bool dirty = false;      // waits in `dirty_`
        bool leaving = false;    // its owner left: its constraints go at the update
        bool collected = false;  // an update worked it out: its constraints are in
        bool polled = false;     // in `polled_`
    };
    std::uint32_t recordOf(Source source);  // found, else made
    // The same, tried first where `hint` says and noted there.
    std::uint32_t recordOf(Source source, std::uint32_t& hint) {
        if (hint < records_.size() && records_[hint].source == source)
            return hint;
        return hint = recordOf(source);
    }
    void freeRecord(std::uint32_t record);
    // Records stay where they are as more are made: a source's state is collected in place, and
    // a size measured on the way may mark others.
    Blocks<SourceRecord> records_;
    // Each record's state, by the same place: kept apart, the passes over the marked records
    // read a line for several of them rather than one each (a long form's records outgrow the
    // caches between passes).
    Blocks<SourceState> states_;
    std::vector<std::uint32_t> freeRecords_;
    boost::unordered_flat_map<Source, std::uint32_t, SourceHash> sources_;
    std::uint32_t joins_ = 0;            // the stamp of the last node made
    std::uint64_t collections_ = 0;      // sources collected, each reading a node once
    std::vector<std::uint32_t> polled_;  // sources that read guides of the second kind
    // What changed since the last update, in the order it changed; a record may show more than
    // once, and counts where it is first met still marked.
    std::vector<std::uint32_t> dirty_;
    std::vector<std::uint32_t> leaving_;
    // What an update works with, kept from one update to the next: a long form's first layout
    // fills lists of thousands of constraints, which made anew each time came from fresh pages
    // (and left the caches cold) on every first layout. An update takes them, and hands them
    // back empty at its end; one that runs inside another works with new ones.
    struct Scratch {
        std::vector<std::uint32_t> marked;  // dirty_ or leaving_ as they were taken
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byActivation;
        std::vector<std::uint32_t> sources, others, emptied;
        std::vector<std::pair<std::size_t, SourceState>> before;
        std::vector<Wanted> wanted;
        std::vector<std::size_t> wantedEnds;
        void clear() {
            marked.clear();
            byActivation.clear();
            sources.clear();
            others.clear();
            emptied.clear();
            before.clear();
            wanted.clear();
            wantedEnds.clear();
        }
    };
    Scratch scratch_;
    // A table that most of its elements left (a screen closed) is emptied and filled again with
    // what stays: left as it is, erasing them one by one has it rehash into new storage soon
    // after (boost's guard against drift), which a long form's next first layout paid for.
    template <typename Map>
    static void settle(Map& map);
    // Views whose solved frame is to be compared with their frame again, and stacks whose
    // views are all placed again.
    std::vector<const UIView*> recheck_;
    std::vector<const UIView*> restack_;
    std::uint64_t placings_ = 0;
    std::size_t collected_ = 0;
    std::uint64_t entrySerial_ = 0;
    // Below this many constraints leaving, they leave one by one.
    static constexpr std::size_t rebuildThreshold = 256;
};
