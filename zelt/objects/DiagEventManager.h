// Diagnostic events of the object model, in its least form: the service
// switch the start-up turns on and off.
#ifndef ZELT_OBJECTS_DIAGEVENTMANAGER_H
#define ZELT_OBJECTS_DIAGEVENTMANAGER_H

struct API_eventInfoType;

class DiagEventManager {
public:
    static DiagEventManager* instance();
    static void dispose();
    static bool exists();
    void enableService();
    void disableService();
    bool enabled() const { return enabled_; }
    void addEventCallBackFunc(API_eventInfoType* event);

private:
    DiagEventManager() = default;
    bool enabled_ = false;
};

#endif
