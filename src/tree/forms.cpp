/*
 * Gives the form node pointers their storage; each starts null and is unusable until registration
 * has assigned it.
 */
#include "tree/forms.h"

Node* ComposeNode = nullptr;
Node* ConstructNode = nullptr;
Node* IfNode = nullptr;
Node* EachNode = nullptr;
Node* InsertrNode = nullptr;
Node* FilterNode = nullptr;
Node* WhileNode = nullptr;
Node* ConstantNode = nullptr;
Node* FetchNode = nullptr;
Node* OutFormNode = nullptr;
Node* SelectlNode = nullptr;
Node* SelectrNode = nullptr;
