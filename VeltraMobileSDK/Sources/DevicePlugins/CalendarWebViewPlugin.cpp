/*
 * Publishes the page plug-in "calendar" with eight methods, each built from its selector by
 * notImplementedPageMethod instead of being bound to a member function.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/CalendarWebViewPlugin.h"

#include "VeltraMobileSDK/Sources/DevicePlugins/NotImplementedPageMethod.h"

const VKTJSExport& CalendarWebViewPlugin::exportTable() {
    // Built on the first call and kept for the process, so the returned reference stays valid.
    // Each colon in a selector stands for one argument, named or not: "fetchEvents:::promise:"
    // takes four.
    static const VKTJSExport table =
        VKTJSExport::of<CalendarWebViewPlugin>("calendar")
            .protocol("CalendarWebViewPluginExport")
            .method(notImplementedPageMethod("fetchCalendarsWithPromise:"))
            .method(notImplementedPageMethod("addCalendar:promise:"))
            .method(notImplementedPageMethod("updateCalendar:promise:"))
            .method(notImplementedPageMethod("deleteCalendar:promise:"))
            .method(notImplementedPageMethod("fetchEvents:::promise:"))
            .method(notImplementedPageMethod("addEvents::promise:"))
            .method(notImplementedPageMethod("updateEvents::promise:"))
            .method(notImplementedPageMethod("deleteEvents::promise:"));
    return table;
}
