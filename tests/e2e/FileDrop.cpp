// The source side of the X drag-and-drop protocol (XDND, version 5), as a file manager speaks
// it: offer text/uri-list, move over the target, drop, answer the target's request for the data,
// and wait for it to say it has finished.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/e2e/Desktop.h"

namespace vtn::e2e {

namespace {

// Interning with False creates a name the server doesn't know yet, so a message can be sent even
// before another client has used the protocol.
struct DndAtoms {
    explicit DndAtoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          copy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)) {}
    Atom aware, enter, position, status, drop, finished, leave, selection, copy, uriList;
};

// Format 32 means an array of long in Xlib, whatever the size of long. With an empty event mask
// the server hands the event to the client that created the target window, and the flush keeps it
// from lingering in the output buffer.
void SendClient(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

// Waits for a client message of the type to the source (answering data requests meanwhile).
bool WaitFor(Display* d, const DndAtoms& a, Window source, Atom type, const std::string& data,
             int timeoutMs, XEvent* out) {
    const double end = NowMs() + timeoutMs;
    while (NowMs() < end) {
        // Drains what has arrived before sleeping. Events that match neither branch are dropped,
        // so a message that comes before its own wait is lost.
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == SelectionRequest && e.xselectionrequest.selection == a.selection) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.display = d;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.time = r.time;
                // None tells the requestor that the conversion was refused; it stays so for
                // targets other than the URI list.
                reply.xselection.property = None;
                if (r.target == a.uriList) {
                    // A requestor may name no property, by the older convention; the target atom
                    // then serves as the name.
                    const Atom property = r.property != None ? r.property : r.target;
                    // The data has to be in place before the notify below, as the requestor reads
                    // the property on receiving it.
                    XChangeProperty(d, r.requestor, property, a.uriList, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(data.data()),
                                    static_cast<int>(data.size()));
                    reply.xselection.property = property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &reply);
                XFlush(d);
            } else if (e.type == ClientMessage && e.xclient.window == source &&
                       e.xclient.message_type == type) {
                if (out != nullptr) *out = e;
                return true;
            }
        }
        SleepMs(10);
    }
    return false;
}

}  // namespace

// True only when the target both accepted the offer and reported the end of the drop.
bool XServer::DropFiles(unsigned long window, int x, int y, const std::vector<std::string>& paths) {
    Display* d = m_display;
    if (d == nullptr) return false;
    const DndAtoms a(d);
    std::string data;
    for (const std::string& path : paths) data += "file://" + path + "\r\n";

    // Never mapped: it owns the selection and is the address the target replies to.
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, a.selection, source, CurrentTime);
    MovePointer(x, y);
    const long version = 5;
    // The version sits in the top byte, 5 giving 0x05000000. The clear lowest bit says that the
    // types are all listed in the message.
    SendClient(d, window, a.enter, static_cast<long>(source), version << 24,
               static_cast<long>(a.uriList), None, None);
    bool accepted = false;
    // The target may take a moment to look at the offer; keep moving until it answers.
    for (int attempt = 0; attempt < 20 && !accepted; ++attempt) {
        // Root coordinates share one value: 300, 200 gives 0x012C00C8. Unanswered, the 20 tries
        // last about 10 seconds.
        SendClient(d, window, a.position, static_cast<long>(source), 0, (x << 16) | y, CurrentTime,
                   static_cast<long>(a.copy));
        XEvent status;
        if (WaitFor(d, a, source, a.status, data, 500, &status))
            accepted = (status.xclient.data.l[1] & 1) != 0;
    }
    bool finished = false;
    if (accepted) {
        SendClient(d, window, a.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
        // A target that fetches the data after the drop is served inside this wait, so the source
        // window must live until it ends.
        finished = WaitFor(d, a, source, a.finished, data, 10000, nullptr);
    } else {
        // Ends the offer on the target's side when no drop follows.
        SendClient(d, window, a.leave, static_cast<long>(source), 0, 0, 0, 0);
    }
    XDestroyWindow(d, source);
    XFlush(d);
    return accepted && finished;
}

}  // namespace vtn::e2e
