#pragma once
// The single form screen's logic: it opens a form (create a case, an assignment, a case action),
// refreshes it while the user edits, validates and submits it, follows the server's answer and
// closes it, asking first and then deleting the draft or releasing the case lock.

#include <memory>

#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Engine/Engine.h"
#include "Orvane/Runtime/Scope.h"

namespace orvane {

class FormHandler final : public Handler<FormState, FormEffect, FormTask>,
                          public std::enable_shared_from_this<FormHandler> {
  public:
    using Host = StateViewModelHost<FormState, FormEffect, FormTask>;
    using Request = HandlerRequest<FormTask>;

    static const std::shared_ptr<FormHandler>& shared();

    void handle(const std::shared_ptr<Host>& host, const Request& request) override;

  private:
    void open(const std::shared_ptr<Host>& host, const FormTaskOpen& task, const Request& request);
    void advance(const std::shared_ptr<Host>& host, const FormTaskAdvance& task,
                 const Request& request);
    // The advance once its fields passed (or needed no) validation.
    void advanceValidated(const std::shared_ptr<Host>& host,
                          const std::shared_ptr<FormModelReady>& form, const FormTaskAdvance& task,
                          const Request& request);
    void refresh(const std::shared_ptr<Host>& host, const Request& request);
    void refreshFinished(const std::shared_ptr<Host>& host);
    void close(Host& host, const FormTaskClose& task);
    void closeLoadedForm(Host& host, const FormTaskClose& task, const FormModelReady& form);

    // Draft deletions and lock releases, which outlive the form that started them.
    Scope background_;
};

}  // namespace orvane
