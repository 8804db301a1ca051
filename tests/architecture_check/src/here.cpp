// commented() is named here only in a comment.
namespace ns {
int present() { return KNOWN_NAME; }
}
