// The twelve form nodes of /sys, held in globals from their registration on:
// the parser builds form applications with them and the form printer
// recognises forms by node identity.
#pragma once

struct Node;

extern Node* ComposeNode;
extern Node* ConstructNode;
extern Node* IfNode;
extern Node* EachNode;
extern Node* InsertrNode;
extern Node* FilterNode;
extern Node* WhileNode;
extern Node* ConstantNode;
extern Node* FetchNode;
extern Node* OutFormNode;
extern Node* SelectlNode;
extern Node* SelectrNode;
