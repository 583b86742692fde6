"""The made-up tree that `scripts/check-thread-rules --self-test` runs the rules on: each dodge
of a rule it must catch and each form it must let pass, with the report and the counts it must
give."""

SELF_TEST_TREE = {
    # Three entry points, one unchecked; an accessor in the class, a private helper, the special
    # members, a static factory and a static overload of an entry point's name (neither is an
    # entry point), a nested class's entry point, an operator.
    'A/Cell.h': '''// A cell. Main thread only.
class Cell {
  public:
    static Cell make();
    static void hide(int times);
    Cell();
    ~Cell();
    Cell& operator=(const Cell&) = delete;
    void show();
    void hide();
    bool operator==(const Cell&) const;
    int height() const { return height_; }
    virtual void draw() = 0;
    class Part {
      public:
        void touch();
    };

  private:
    void helper();
    int height_ = 0;
};
struct Loose {
    void run();
};
''',
    'A/Cell.cpp': '''#include "A/Cell.h"
namespace {
void local() {}
}  // namespace
Cell Cell::make() {
    veltra::checkOnMainThread();
    return {};
}
Cell::Cell() {}
Cell::~Cell() = default;
void Cell::show() {
    // checkOnMainThread() in a comment is no check
    const char* text = "checkOnMainThread()";
}
void Cell::hide() {
    veltra::checkOnMainThread();
    helper();
}
bool Cell::operator==(const Cell&) const {
    veltra::checkOnMainThread();
    return true;
}
void Cell::helper() {}
void Cell::Part::touch() {}
void Loose::run() {
    VKTPreconditionIsMainThread();
}
void Cell::hide(int times) {}
''',
    # A header-only class: an entry point defined after the class, checked; one by a .cpp of its
    # folder; one in a header that states no rule.
    'B/Inline.h': '''// MAIN QUEUE ONLY.
class Inline {
  public:
    void f();
    void g();
};
inline void Inline::f() { checkOnMain(); }
''',
    'B/Screens.cpp': '''#include "B/Inline.h"
void Inline::g() {}
''',
    'B/Free.h': '''// A value, for any thread.
class Free {
  public:
    void f();
};
''',
    'B/Free.cpp': 'void Free::f() {}\n',
    # The rule said of one class of two, and of one member function.
    'B/Scoped.h': '''// Two classes and a mixed one.
class Any {
  public:
    void f();
};
// Main thread only.
class OnMain {
  public:
    void g();
    // Any thread: the monitor's queue calls it.
    void k();
};
class Mixed {
  public:
    // Any thread.
    void h();
    // Main thread only.
    void i();
    void j();  // Main thread only.

  private:
    // Main thread only.
    int state_ = 0;
};
''',
    'B/Scoped.cpp': 'void Any::f() {}\nvoid OnMain::g() {}\nvoid Mixed::h() {}\nvoid Mixed::i() {}\n'
                    'void Mixed::j() {}\nvoid OnMain::k() {}\n',
    # Queue-confined state: touched where a checker is checked, where the queue is checked,
    # where nothing is checked; and the main queue, which is the main-thread rule's.
    'C/Queued.h': '''class Checked {
    // Delegate queue only.
    int state_ = 0;
    SequenceChecker sequence_;
};
class Unchecked {
    // Session queue only: the pending bytes and their count.
    std::string pending_;
    int count_ = 0;
};
struct Core {
    int reported = 0;  // Its queue only.
};
class Main {
    int state_ = 0;  // Main queue only.
};
''',
    'C/Queued.cpp': 'void Checked::f() {\n    sequence_.check();\n    state_ = 1;\n}\n'
                    'void Unchecked::f() {\n    count_ = 1;\n}\n'
                    # Checked after an early return; checked where the lambda that touches it
                    # does not run; in the lambda, after taking the object it holds weakly.
                    'void Checked::g() {\n    if (state_)\n        return;\n    sequence_.check();\n}\n'
                    'void Checked::h() {\n    sequence_.check();\n    queue->async([this] { state_ = 2; });\n}\n'
                    'void Checked::k() {\n    queue->async([weak] {\n        auto self = weak.lock();\n'
                    '        if (!self)\n            return;\n        self->sequence_.check();\n'
                    '        self->state_ = 3;\n    });\n}\n',
    'C/Engine.cpp': 'void post() {\n    invoker->assertIsCurrent();\n    core->reported = 1;\n}\n',
    'C/Other.cpp': 'void Main::f() {\n    state_ = 2;\n}\n',
    # Checks that do not check: after an early return, under a condition, inside a lambda; one
    # first, one that moves the call to the main thread first.
    'E/Dodges.h': '''// Main thread only.
class Dodge {
  public:
    void late();
    void never();
    void inLambda();
    void first();
    void hop();

  private:
    bool busy_ = false;
};
''',
    'E/Dodges.cpp': '''void Dodge::late() {
    if (busy_)
        return;
    veltra::checkOnMainThread();
}
void Dodge::never() {
    if (false)
        veltra::checkOnMainThread();
}
void Dodge::inLambda() {
    post([] { veltra::checkOnMainThread(); });
}
void Dodge::first() {
    veltra::checkOnMainThread();
    busy_ = true;
}
void Dodge::hop() {
    if (!Thread::isMainThread()) {
        DispatchQueue::main()->async([this] { hop(); });
        return;
    }
    busy_ = true;
}
''',
    # Members confined to the main thread, in a class that states no rule: touched by its
    # factory, constructor and destructor (the object is nobody else's), where the check comes
    # first (in the lambda that touches it, too), where it comes late or outside the lambda, by
    # another class's member of the same name, and through an object elsewhere; read through an
    # accessor in the class body where the check comes first and where it does not, and through
    # one that checks.
    'F/Held.h': '''class Held {
  public:
    static std::shared_ptr<Held> make();
    Held();
    ~Held();
    void set();
    void post();
    void moved();
    void early();
    void read();
    void offMain();
    int count() const { return count_; }
    int counted() const {
        veltra::checkOnMainThread();
        return count_;
    }

    // Main queue only.
    std::function<void()> stop_;
    int count_ = 0;  // Main thread only.
};
class Other {
    void f();
    int count_ = 0;
};
''',
    'F/Held.cpp': '''std::shared_ptr<Held> Held::make() {
    auto held = std::make_shared<Held>();
    held->count_ = 1;
    return held;
}
Held::Held() { count_ = 0; }
Held::~Held() { stop_ = nullptr; }
void Held::set() {
    veltra::checkOnMainThread();
    stop_ = nullptr;
}
void Held::post() {
    DispatchQueue::main()->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        veltra::checkOnMainThread();
        self->count_ = 2;
    });
}
void Held::moved() {
    veltra::checkOnMainThread();
    queue->async([this] { stop_ = nullptr; });
}
void Held::early() {
    if (count_)
        return;
    veltra::checkOnMainThread();
}
void Other::f() { count_ = 1; }
void elsewhere(Held& held) { held.count_ = 4; }
void Held::read() {
    veltra::checkOnMainThread();
    use(count());
}
void Held::offMain() { use(count()); }
void reader(Held& held) { use(held.count() + held.counted()); }
''',
    # A plain mutex member, a static one, a shared one; a checked one, one in a test, a mention.
    'D/Plain.h': 'class P {\n    mutable std::mutex mutex_;\n};\n',
    'D/Static.cpp': 'static std::mutex guard;\n',
    'D/Shared.h': 'class S {\n    std::shared_mutex mutex_;\n};\n',
    'D/Checked.h': 'class K {\n    veltra::Mutex mutex_;\n    std::lock_guard<std::mutex> l;\n'
                   '    // std::mutex m;\n};\n',
    'D/Tests/T.cpp': 'TEST(T, t) {\n    std::mutex mutex;\n}\n',
    'Platform/Foundation/Mutex.h': 'class Mutex {\n    std::mutex mutex_;\n};\n',
}

SELF_TEST_REPORT = '''A/Cell.cpp:11: Cell::show
A/Cell.cpp:24: Part::touch
B/Screens.cpp:2: Inline::g
B/Scoped.cpp:2: OnMain::g
B/Scoped.cpp:4: Mixed::i
B/Scoped.cpp:5: Mixed::j
E/Dodges.cpp:1: Dodge::late
E/Dodges.cpp:6: Dodge::never
E/Dodges.cpp:10: Dodge::inLambda
scripts/check-thread-rules: 9 of 15 entry points of classes whose headers say "main thread only" do not check it; call veltra::checkOnMainThread() (Platform/Foundation/MainThread.h) as the first statement of each
C/Queued.cpp:5: Unchecked::count_
C/Queued.cpp:8: Checked::state_
C/Queued.cpp:13: Checked::state_
scripts/check-thread-rules: these sources touch state confined to a queue and do not check the queue; check it where the state is touched (veltra::dcheckOnQueue() or a SequenceChecker, Platform/Foundation/SequenceChecker.h)
F/Held.cpp:21: Held::stop_
F/Held.cpp:25: Held::count_
F/Held.cpp:31: Held::count_
F/Held.cpp:36: Held::count
F/Held.cpp:37: Held::count
scripts/check-thread-rules: these functions touch state confined to the main thread and do not open with the check; call veltra::checkOnMainThread() first where the state is touched (in the lambda that touches it, too)
D/Plain.h:2
D/Shared.h:2
D/Static.cpp:1
scripts/check-thread-rules: these locks are plain std::mutex or std::shared_mutex; use veltra::Mutex or veltra::SharedMutex (Platform/Foundation/Mutex.h) and mark what they guard with GUARDED_BY
'''

SELF_TEST_COUNT = '''A/Cell.cpp: Cell: 2 of 3 entry points check
A/Cell.cpp: Loose: 1 of 1 entry points check
A/Cell.cpp: Part: 0 of 1 entry points check
B/Inline.h: Inline: 1 of 1 entry points check
B/Scoped.cpp: Mixed: 0 of 2 entry points check
B/Scoped.cpp: OnMain: 0 of 1 entry points check
B/Screens.cpp: Inline: 0 of 1 entry points check
E/Dodges.cpp: Dodge: 2 of 5 entry points check
6 of 15 entry points check the main-thread rule
'''
