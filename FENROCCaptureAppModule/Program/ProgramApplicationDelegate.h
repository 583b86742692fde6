#pragma once
// The program's application delegate: the client's own start-up (VKAApplicationDelegate with the
// real root services: the login screen, the PIN screen and the registered layouts), watched for a
// person without a screen. Every state change of the root and of each login screen is logged;
// when the portal's page has loaded, its heading is logged and the screenshot and the view tree
// are written (ProgramCapture). "<user>:<password>" in $VELTRA_SIGN_IN signs in unattended
// through OAuth: a browser without a window fills the login form, and the first login screen's
// button is pressed for the person.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplicationDelegate.h"

class PortalLoadWatch;

class ProgramApplicationDelegate : public VKAApplicationDelegate {
  public:
    // The names UIApplicationMain knows the delegate and the application class by.
    static constexpr const char* className = "veltra.ProgramApplicationDelegate";
    static constexpr const char* applicationClassName = "VeltraMobileClient.VKAApplication";

    ProgramApplicationDelegate();
    ~ProgramApplicationDelegate() override;

    UIApplicationDelegateMethods implementedMethods() const override;
    // Without a configuration there is nothing to show: the run ends with exit status 1.
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;
    void applicationWillTerminate(UIApplication& application) override;

  protected:
    void didShowRoot(const std::shared_ptr<VKARootViewController>& root) override;

  private:
    // The device as the bundle's scenario describes it, else with this machine's battery.
    void simulateDevice();
    void rootDidChange(const VKARootViewController& root, const VKARootViewController::State& from,
                       const VKARootViewController::State& to);
    void portalDidLoad();

    std::shared_ptr<PortalLoadWatch> portalWatch_;
};
